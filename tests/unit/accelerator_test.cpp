/*
 * Pins how a plus-joined shortcut such as Ctrl+Alt+Delete is rewritten for the grabber, which
 * texts are refused, and how many shortcuts may be held. The first two tests walk a table through
 * translate_accelerator: one reads the accelerator of a successful result, the other searches the
 * error text. The last test drives check_grab_limit alone, with error_of giving nullopt for
 * success and the text otherwise. The tests share no state, so they may run in any order.
 */
#include "core/accelerator.h"

#include <gtest/gtest.h>

#include <string>

#include "error_of.h"

namespace tonvela {
namespace {
using testing::error_of;

// CommandOrControl comes out as Ctrl, whereas Command, Cmd and Meta come out as Super. F1 and the
// media keys may stand without a modifier; ordinary keys in this table carry Ctrl, Alt or Super,
// and the refusal table holds the other half of that rule.
TEST(Accelerator, ShellFormBecomesTheGrabbersForm) {
  const struct {
    const char* shell;
    const char* grab;
  } cases[] = {
      {"CommandOrControl+Shift+V", "<Ctrl><Shift>v"},
      {"CommandOrControl+Shift+M", "<Ctrl><Shift>m"},
      {"CmdOrCtrl+M", "<Ctrl>m"},
      {"Ctrl+Alt+Delete", "<Ctrl><Alt>Delete"},
      {"Control+Q", "<Ctrl>q"},
      // Modifiers come out in one order whatever order they were written in.
      {"Shift+Super+Alt+Control+A", "<Ctrl><Shift><Alt><Super>a"},
      {"Command+K", "<Super>k"},
      {"Cmd+K", "<Super>k"},
      {"Meta+Option+K", "<Alt><Super>k"},
      // Two names for the Control key are one modifier.
      {"CommandOrControl+Ctrl+Z", "<Ctrl>z"},
      // Names are matched without regard to case; the key is bound by its lower-case keysym.
      {"ctrl+shift+m", "<Ctrl><Shift>m"},
      {"CTRL+SHIFT+M", "<Ctrl><Shift>m"},
      {"Alt+7", "<Alt>7"},
      {"Ctrl+0", "<Ctrl>0"},
      {"F1", "F1"},
      {"Shift+F12", "<Shift>F12"},
      {"Ctrl+f24", "<Ctrl>F24"},
      {"Ctrl+Space", "<Ctrl>space"},
      {"Alt+Enter", "<Alt>Return"},
      {"Alt+Return", "<Alt>Return"},
      {"Ctrl+Esc", "<Ctrl>Escape"},
      {"Ctrl+Tab", "<Ctrl>Tab"},
      {"Ctrl+Backspace", "<Ctrl>BackSpace"},
      {"Ctrl+PageUp", "<Ctrl>Page_Up"},
      {"Ctrl+PageDown", "<Ctrl>Page_Down"},
      {"Super+ArrowLeft", "<Super>Left"},
      {"Super+Up", "<Super>Up"},
      {"Ctrl+Plus", "<Ctrl>plus"},
      {"Ctrl+-", "<Ctrl>minus"},
      {"Ctrl+=", "<Ctrl>equal"},
      {"Ctrl+,", "<Ctrl>comma"},
      {"Ctrl+/", "<Ctrl>slash"},
      {"Ctrl+[", "<Ctrl>bracketleft"},
      {"Ctrl+`", "<Ctrl>grave"},
      {"Ctrl+Num5", "<Ctrl>KP_5"},
      {"Ctrl+NumAdd", "<Ctrl>KP_Add"},
      {"Ctrl+PrintScreen", "<Ctrl>Print"},
      {"VolumeMute", "XF86AudioMute"},
      {"MediaPlayPause", "XF86AudioPlay"},
      {"Shift+MediaNextTrack", "<Shift>XF86AudioNext"},
      {"Alt+A", "<Alt>a"},
      {"Super+Space", "<Super>space"},
  };
  for (const auto& c : cases) {
    const auto out = translate_accelerator(c.shell);
    // A failed row ends the test here, because the next line reads a value that only a successful
    // result holds.
    ASSERT_TRUE(out.ok()) << c.shell << ": " << out.error();
    EXPECT_EQ(out->accelerator, c.grab) << c.shell;
  }
}

// Spaces are not trimmed, so "Ctrl + M" fails on the name "Ctrl " with its space. F0, F25 and F01
// mark the edges of the function keys, F1 to F24 without a leading zero.
TEST(Accelerator, RefusesWhatIsNotOneCombination) {
  const struct {
    const char* shell;
    const char* says;  // part of the refusal text
  } cases[] = {
      {"", "empty"},
      {"Ctrl+Shift+Hyper", "unknown key name \"Hyper\""},
      {"Ctrl+Shift+MM", "unknown key name \"MM\""},
      {"Ctrl+F0", "unknown key name \"F0\""},
      {"Ctrl+F25", "unknown key name \"F25\""},
      {"Ctrl+F01", "unknown key name \"F01\""},
      {"Ctrl+é", "unknown key name"},
      {"Ctrl + M", "unknown key name \"Ctrl \""},
      {"Ctrl+Shift+M+V", "two keys"},
      {"A+B", "two keys"},
      {"Ctrl+Shift", "no key"},
      {"CommandOrControl", "no key"},
      {"Ctrl++", "empty part"},
      {"+M", "empty part"},
      {"Ctrl+M+", "empty part"},
      // Ordinary keys held system-wide: typing "banana" elsewhere fired the grab at every "a"
      // and lost the key for the program typed into.
      {"A", "needs Ctrl, Alt or Super"},
      {"Space", "needs Ctrl, Alt or Super"},
      {"Enter", "needs Ctrl, Alt or Super"},
      {"Shift+A", "needs Ctrl, Alt or Super"},
      {"Shift+Tab", "needs Ctrl, Alt or Super"},
      {"PrintScreen", "needs Ctrl, Alt or Super"},
      {"NumAdd", "needs Ctrl, Alt or Super"},
      {"Escape", "needs Ctrl, Alt or Super"},
  };
  for (const auto& c : cases) {
    const auto out = translate_accelerator(c.shell);
    ASSERT_FALSE(out.ok()) << c.shell;
    EXPECT_NE(out.error().find(c.says), std::string::npos) << c.shell << ": " << out.error();
  }
}

TEST(Accelerator, AFewGrabsAtMost) {
  // The argument is the number already held, so 0 to 7 pass and 8 is the first refusal.
  for (std::size_t held = 0; held < kMaxGlobalShortcuts; ++held) {
    EXPECT_EQ(error_of(check_grab_limit(held)), std::nullopt) << held;
  }
  EXPECT_EQ(kMaxGlobalShortcuts, 8u);
  EXPECT_EQ(error_of(check_grab_limit(8)),
            "the program holds 8 shortcuts already, the most it takes");
  // A count well past the limit must fail too, which a test for equality with 8 would miss.
  EXPECT_NE(error_of(check_grab_limit(1000)), std::nullopt);
}

}  // namespace
}  // namespace tonvela
