// Global shortcut texts: the shell's accelerator form the page registers
// ("CommandOrControl+Shift+M") turned into the form the X11 key grabber takes ("<Ctrl><Shift>m").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "result.h"

namespace tonvela {

struct KeyGrab {
  // Modifiers in a fixed order, then the key's X keysym name; lower case for letters, as the
  // grabber matches the unshifted keysym.
  std::string accelerator;
};

// The most combinations the program holds at once. The page registers two; a grab takes the
// combination from every other program, so a page gone wrong must not take many.
inline constexpr std::size_t kMaxGlobalShortcuts = 8;

// Whether one more combination may be grabbed while `held` are, or why not.
Status check_grab_limit(std::size_t held);

// Modifier and key names joined by "+", no spaces, one key, names matched without regard to
// case. Modifiers: CommandOrControl / CmdOrCtrl and Ctrl / Control (the Control key), Shift,
// Alt / Option, Super / Meta and Command / Cmd (the Super key, the Command key's place on a
// PC keyboard). Keys: letters, digits, F1-F24, and named keys such as Space, Enter, Escape,
// Tab, Backspace, Delete, Insert, Home, End, PageUp, PageDown, the arrows, Plus, punctuation
// and the number pad (Num0-Num9, NumAdd, ...). Anything else is refused with a text that says
// what is wrong: an empty text, an empty part, an unknown name, no key, or two keys. A grab
// takes the keys from every other program, so a combination needs Ctrl, Alt or Super; only
// F1-F24 and the media keys, which type nothing, may go without (or with Shift alone).
Result<KeyGrab> translate_accelerator(std::string_view text);

}  // namespace tonvela
