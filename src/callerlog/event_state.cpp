#include "callerlog/event_state.h"

#include <limits>

namespace quorvale {

namespace {

const AnalysisState kBetweenCalls{};

// A field set by a call in part `Part`: it follows on when the piece did
// not read it before setting it, or the state before holds the value
// between calls; it is joined when the piece set it.
template <auto Field, StatePart Part>
constexpr StateField partField(const char* name) {
  constexpr std::size_t k = static_cast<std::size_t>(Part);
  return {name,
          [](const AnalysisState& before, const AnalysisState&, const PieceStart& start) {
            return !start.readFirst[k] || before.*Field == kBetweenCalls.*Field;
          },
          [](AnalysisState& whole, const AnalysisState& piece, const PieceStart& start) {
            if (start.set[k]) whole.*Field = piece.*Field;
          }};
}

// A field that every piece reads as it starts: it follows on only from the
// value between calls, and is joined as the piece left it.
template <auto Field>
constexpr StateField callField(const char* name) {
  return {name,
          [](const AnalysisState& before, const AnalysisState&, const PieceStart&) {
            return before.*Field == kBetweenCalls.*Field;
          },
          [](AnalysisState& whole, const AnalysisState& piece, const PieceStart&) {
            whole.*Field = piece.*Field;
          }};
}

// Counts added up: they follow on when every sum fits.
template <auto Field>
constexpr StateField summedField(const char* name) {
  return {name,
          [](const AnalysisState& before, const AnalysisState& piece, const PieceStart&) {
            for (std::size_t k = 0; k < (before.*Field).size(); ++k) {
              if ((before.*Field)[k] > std::numeric_limits<Count>::max() - (piece.*Field)[k]) {
                return false;
              }
            }
            return true;
          },
          [](AnalysisState& whole, const AnalysisState& piece, const PieceStart&) {
            for (std::size_t k = 0; k < (whole.*Field).size(); ++k) {
              increase((whole.*Field)[k], (piece.*Field)[k], "count of a piece");
            }
          }};
}

}  // namespace

const StateField kStateFields[7] = {
    partField<&AnalysisState::logonHour, StatePart::kLogon>("logonHour"),
    partField<&AnalysisState::logonMinute, StatePart::kLogon>("logonMinute"),
    partField<&AnalysisState::doorStartHour, StatePart::kDoor>("doorStartHour"),
    partField<&AnalysisState::doorStartMinute, StatePart::kDoor>("doorStartMinute"),
    partField<&AnalysisState::currentDoorName, StatePart::kDoor>("currentDoorName"),
    callField<&AnalysisState::newUserMark>("newUserMark"),
    summedField<&AnalysisState::bulletinReads>("bulletinReads"),
};

bool canFollow(const CallTally& tally, const AnalysisState& before, const AnalysisState& piece,
               const PieceStart& start) {
  for (const TallyField& field : kTallyOrder) {
    if (field.field != &CallTally::calls && tally.*field.field != 0) return false;
  }
  for (const StateField& field : kStateFields) {
    if (!field.canFollow(before, piece, start)) return false;
  }
  return true;
}

void joinState(CallTally& tally, AnalysisState& whole, const CallTally& pieceTally,
               const AnalysisState& piece, const PieceStart& start, bool closedCalls) {
  Count calls = tally.calls;
  tally = pieceTally;
  if (!closedCalls) tally.calls = calls;
  for (const StateField& field : kStateFields) field.join(whole, piece, start);
}

}  // namespace quorvale
