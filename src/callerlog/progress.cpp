#include "callerlog/progress.h"

#include "common/console.h"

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

}  // namespace quorvale
