#include "callerlog/progress.h"

#include <string>

#include "common/console.h"
#include "common/text.h"

namespace quorvale {

namespace {

struct LegendEntry {
  int colour;
  const char* text;
};

const LegendEntry kLegend[] = {
    {console::kWhite, "          Normal User  "},
    {console::kYellow, "     New User     "},
    {console::kLightBlue, "   Hidden User  "},
    {console::kLightRed, "   Invalid Logon"},
};

constexpr std::size_t kNameColumns = 31;
constexpr std::size_t kNumberColumns = 7;
constexpr char kSingleLine = static_cast<char>(196);

}  // namespace

void showLegend() {
  console::clearScreen();
  for (const LegendEntry& entry : kLegend) {
    console::setTextColour(entry.colour);
    console::write(entry.text);
  }
  console::lineBreak();
  console::lineBreak();
}

int userColour(std::string_view name, bool newUser, bool hidden) {
  int colour = console::kWhite;
  if (newUser) colour = console::kYellow;
  if (hidden) colour = console::kLightBlue;
  if (name == "Invalid Logon") colour = console::kLightRed;
  return colour;
}

void reportUser(std::string_view name, bool newUser, bool hidden, Count usersProcessed) {
  console::setTextColour(userColour(name, newUser, hidden));
  if (name.size() < kNameColumns) console::write(blanks(kNameColumns - name.size()));
  console::write(name);
  console::write(" ");
  console::setTextColour(console::kLightRed);
  console::write(decimalField(usersProcessed, kNumberColumns));
  if (usersProcessed % 2 == 0) console::lineBreak();
}

void warnLongName(std::string_view label, std::string_view name) {
  console::lineBreak();
  console::write(label);
  console::write(name);
  console::lineBreak();
}

void showSummary(const ProgressCounts& counts) {
  console::setTextColour(console::kWhite);
  console::lineBreak();
  console::write(repeated(kSingleLine, 80));
  console::lineBreak();
  console::setTextColour(console::kLightCyan);
  console::write("               Users Processed: ");
  console::write(decimalField(counts.usersProcessed, kNumberColumns));
  console::write("               New Users......: ");
  console::write(decimalField(counts.newUsers, kNumberColumns));
  console::lineBreak();
  console::lineBreak();
}

}  // namespace quorvale
