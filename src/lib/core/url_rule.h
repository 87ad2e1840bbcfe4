// Which URLs the page may ask the system to open in the default program.
#pragma once

#include <string_view>

namespace tonvela {

// True when the URL matches ^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+ where \w is
// [A-Za-z0-9_]: a mail or phone link, or a web address with a word character right after "//".
// A mail link that asks for an attachment (an "attach" or "attachment" field, in any case or
// percent-encoding) is refused.
bool url_allowed(std::string_view url);

}  // namespace tonvela
