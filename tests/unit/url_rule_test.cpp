#include "core/url_rule.h"

#include <gtest/gtest.h>

namespace tonvela {
namespace {

TEST(UrlRule, OnlyMailPhoneAndWebAddresses) {
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://example.com", true},
      {"http://a.b", true},
      {"mailto:a@b.c", true},
      {"tel:+1", false},  // a word character must follow the prefix
      {"tel:12", true},
      {"https://x", false},  // one word character and nothing after it
      {"https://ab", true},
      {"https:///x", false},
      {"https://-x.com", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"/relative/path", false},
      {"relative.html", false},
      {"HTTPS://example.com", false},
      {" https://example.com", false},
      {"https://a\n", false},
      {"https://a\r", false},
      {"https://a\xE2\x80\xA8", false},
      {"https://a\nb", false},
      {"", false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.url);
    EXPECT_EQ(url_allowed(tc.url), tc.allowed);
  }
}

TEST(UrlRule, MailLinksMayNotAskForAttachments) {
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"mailto:a@b.c?subject=Hi&body=Text", true},
      {"mailto:a@b.c?subject=attach", true},  // only the field name counts
      {"mailto:a@b.c?attachments=1", true},   // not a field mail programs act on
      {"mailto:a@b.c?attach=/etc/passwd", false},
      {"mailto:a@b.c?subject=x&attachment=~/.ssh/id_rsa", false},
      {"mailto:a@b.c?ATTACH=x", false},
      {"mailto:a@b.c?At%74ach=x", false},
      {"mailto:a@b.c?%61ttachment", false},
      {"mailto:a@b.c?body=1&&attach", false},
      {"https://example.com/?attach=x", true},  // a web page reads its own query
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.url);
    EXPECT_EQ(url_allowed(tc.url), tc.allowed);
  }
}

}  // namespace
}  // namespace tonvela
