/*
 * Checks an update check from the address asked to the record handed to the page, without a
 * network. update_check_url fills the endpoint's template, and updates_configured decides whether
 * there is a service to ask at all. read_update_answer turns a body into one of three outcomes: an
 * update, no update, or a failure with a message. update_record_json then writes a found update
 * out as JSON. Most answer tests start from platforms_answer(), which is valid, and change what
 * they are about.
 */
#include "core/update_check.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace tonvela {
namespace {
using nlohmann::json;

// The answer's three outcomes, by name.
bool is_update(const UpdateAnswer& a) { return a.ok() && a->has_value(); }
bool is_no_update(const UpdateAnswer& a) { return a.ok() && !a->has_value(); }
bool is_failure(const UpdateAnswer& a) { return !a.ok(); }
// Takes off both layers, the result and the optional, so is_update() has to hold first. The
// reference points into the answer, which must outlive it.
const UpdateFound& update_of(const UpdateAnswer& a) { return **a; }

constexpr const char* kTemplate =
    "https://updates.example.org/api/releases/{{target}}/{{arch}}/{{current_version}}";

TEST(UpdateCheckAddress, TemplateFilledWithTargetArchitectureAndVersion) {
  EXPECT_EQ(update_check_url(kTemplate, "linux", "x86_64", "1.0.4").value(),
            "https://updates.example.org/api/releases/linux/x86_64/1.0.4");
  // The placeholders may come in any order and may stand in the query.
  EXPECT_EQ(update_check_url("https://u.example.org/{{arch}}?v={{current_version}}&t={{target}}",
                             "linux", "aarch64", "2.0.0-rc.1")
                .value(),
            "https://u.example.org/aarch64?v=2.0.0-rc.1&t=linux");
  // Only https is asked.
  for (const char* endpoint :
       {"http://updates.example.org/{{target}}", "file:///{{target}}", "https:///{{target}}",
        "https://user@evil.example/{{target}}", "https://updates.example.org/{{target}} x"}) {
    EXPECT_FALSE(update_check_url(endpoint, "linux", "x86_64", "1.0.4").ok()) << endpoint;
  }
  // The name depends on the machine the test is built for; a port to another architecture has to
  // add its name here.
  const std::string_view arch = build_architecture();
  EXPECT_TRUE(arch == "x86_64" || arch == "aarch64" || arch == "x86" || arch == "arm" ||
              arch == "riscv64")
      << arch;
}

TEST(UpdateCheckAddress, PlaceholderEndpointOrEmptyKeyMeansNoService) {
  // What counts is the last label of the host, after the port and a closing dot are dropped:
  // "updates.invalid.:443" ends in "invalid" and means no service, while "invalid.example.org"
  // only begins with it and is a real host.
  const struct {
    const char* endpoint;
    const char* key;
    bool configured;
  } cases[] = {
      {kTemplate, "dW50cnVzdGVk", true},
      {kTemplate, "", false},
      {"https://updates.tonvela.invalid/api/releases/{{target}}/{{arch}}/{{current_version}}",
       "dW50cnVzdGVk", false},
      {"https://invalid/x", "k", false},
      {"https://updates.invalid.:443/x", "k", false},
      {"https://invalid.example.org/x", "k", true},
      {"https://127.0.0.1:18643/{{target}}", "k", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(updates_configured(c.endpoint, c.key), c.configured) << c.endpoint;
  }
}

TEST(UpdateCheckAddress, PackageDeadlineShortenedOnlyByAPlainCount) {
  using std::chrono::milliseconds;
  // Pinned by itself, because the table compares with the constant and would follow a changed
  // value in most rows.
  EXPECT_EQ(kPackageDeadline, milliseconds(600000));
  // The text counts milliseconds and may only shorten the deadline: 1 to 600000 are taken, and
  // 600001 falls back to the full time. So does anything but digits, even a leading space, and a
  // number too large to hold.
  const struct {
    const char* given;
    milliseconds deadline;
  } cases[] = {
      {nullptr, kPackageDeadline},
      {"", kPackageDeadline},
      {"3000", milliseconds(3000)},
      {"1", milliseconds(1)},
      {"600000", kPackageDeadline},
      {"600001", kPackageDeadline},
      {"0", kPackageDeadline},
      {"-5", kPackageDeadline},
      {"3s", kPackageDeadline},
      {" 30", kPackageDeadline},
      {"99999999999999999999999", kPackageDeadline},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(package_deadline(c.given), c.deadline) << (c.given ? c.given : "(unset)");
  }
}

TEST(UpdateCheckAnswer, PublicationDates) {
  // 2000 is a leap year because 400 divides it, and second 60 is a leap second.
  for (const char* good : {"2024-05-01T12:30:00Z", "2024-05-01t12:30:00z", "2024-02-29T00:00:00Z",
                           "2000-02-29T23:59:60Z", "2024-05-01T12:30:00.123456Z",
                           "2024-05-01T12:30:00+02:00", "2024-05-01T12:30:00-11:30"}) {
    EXPECT_TRUE(is_rfc3339_date_time(good)) << good;
  }
  // 1900 is divisible by 100 but not by 400, so it has no February 29. An offset needs its colon
  // and an hour below 24, and a point needs digits after it.
  for (const char* bad :
       {"", "2024-05-01", "2024-05-01 12:30:00Z", "2024-05-01T12:30:00", "2023-02-29T00:00:00Z",
        "1900-02-29T00:00:00Z", "2024-13-01T00:00:00Z", "2024-04-31T00:00:00Z",
        "2024-05-01T24:00:00Z", "2024-05-01T12:60:00Z", "2024-05-01T12:30:00.Z",
        "2024-05-01T12:30:00+0200", "2024-05-01T12:30:00+24:00", "2024-05-01T12:30:00Zjunk",
        "May 1, 2024", "24-05-01T12:30:00Z"}) {
    EXPECT_FALSE(is_rfc3339_date_time(bad)) << bad;
  }
}

// Two platforms with different addresses and signatures, so that taking the wrong entry shows.
json platforms_answer(const std::string& version) {
  return {
      {"version", version},
      {"notes", "Quieter alerts"},
      {"pub_date", "2024-05-01T12:30:00Z"},
      {"platforms",
       {{"linux-x86_64", {{"url", "https://dl.example.org/tonvela-x86_64"}, {"signature", "U0lH"}}},
        {"windows-x86_64", {{"url", "https://dl.example.org/t.msi"}, {"signature", "V0lO"}}}}}};
}

TEST(UpdateCheckAnswer, FindsTheEntryForThisPlatformOrTheTopLevelPackage) {
  const auto from_platforms =
      read_update_answer(platforms_answer("1.1.0").dump(), "linux-x86_64", "1.0.4");
  ASSERT_TRUE(is_update(from_platforms));
  const auto& found = update_of(from_platforms);
  EXPECT_EQ(found.version, "1.1.0");
  EXPECT_EQ(found.url, "https://dl.example.org/tonvela-x86_64");
  EXPECT_EQ(found.signature, "U0lH");
  EXPECT_EQ(found.notes, "Quieter alerts");
  EXPECT_EQ(found.date, "2024-05-01T12:30:00Z");

  // Without "platforms" the top-level url and signature serve whatever platform asks. The "v" does
  // not hinder the comparison, and a missing pub_date becomes an empty date.
  const json top = {
      {"version", "v1.0.5"}, {"url", "https://dl.example.org/top"}, {"signature", "VE9Q"}};
  const auto from_top = read_update_answer(top.dump(), "linux-aarch64", "1.0.4");
  ASSERT_TRUE(is_update(from_top));
  EXPECT_EQ(update_of(from_top).url, "https://dl.example.org/top");
  EXPECT_EQ(update_of(from_top).date, "");

  // The page's record carries the answer's checked fields: other platforms' entries and fields
  // nobody reads stay out.
  json answer = platforms_answer("1.1.0");
  answer["extra"] = {{"unread", json::array({1, 2})}};
  answer["platforms"]["linux-x86_64"]["size"] = 123;
  const auto read = read_update_answer(answer.dump(), "linux-x86_64", "1.0.4");
  ASSERT_TRUE(is_update(read));
  const json record = json::parse(update_record_json(update_of(read), "1.0.4"));
  EXPECT_EQ(record["available"], true);
  EXPECT_EQ(record["currentVersion"], "1.0.4");
  EXPECT_EQ(record["version"], "1.1.0");
  EXPECT_EQ(record["date"], "2024-05-01T12:30:00Z");
  EXPECT_EQ(record["body"], "Quieter alerts");
  json checked = platforms_answer("1.1.0");
  checked["platforms"].erase("windows-x86_64");
  // Compared as parsed values, so the order of the fields does not matter.
  EXPECT_EQ(record["rawJson"], checked);
  EXPECT_EQ(json::parse(update_record_json(update_of(from_top), "1.0.4"))["rawJson"], top);
}

// Reading a deeply nested value back out recursed once per level: 100,000 levels in a field
// nobody reads ended the program at every start. Such an answer fails before it is parsed.
TEST(UpdateCheckAnswer, DeepNestingFailsTheCheck) {
  // Puts the brackets into the finished text, so the test never builds or writes out the deep
  // value itself. "unread": with its quotes and colon is 9 characters long, which makes +9 the
  // place of the 0.
  const auto nested = [](int depth) {
    json a = platforms_answer("9.0.0");
    a["unread"] = 0;
    std::string body = a.dump();
    body.replace(body.find("\"unread\":0") + 9, 1,
                 std::string(depth, '[') + std::string(depth, ']'));
    return body;
  };
  const auto deep = read_update_answer(nested(100000), "linux-x86_64", "1.0.4");
  ASSERT_TRUE(is_failure(deep));
  EXPECT_NE(deep.error().find("nests deeper than 16 levels"), std::string::npos) << deep.error();
  // Brackets inside texts are not nesting; the limit itself is allowed.
  json quoted = platforms_answer("9.0.0");
  // The text ends in a backslash, a quote and a brace, all inside the string. The depth count has
  // to follow the escapes, or it would take that quote for the end of the text.
  quoted["notes"] = std::string(100, '[') + "\\\"{";
  EXPECT_TRUE(is_update(read_update_answer(quoted.dump(), "linux-x86_64", "1.0.4")));
  // The answer's own object is one level: 15 brackets make 16 levels, which is allowed, and 16
  // make 17.
  EXPECT_TRUE(is_update(read_update_answer(nested(15), "linux-x86_64", "1.0.4")));
  EXPECT_TRUE(is_failure(read_update_answer(nested(16), "linux-x86_64", "1.0.4")));
}

TEST(UpdateCheckAnswer, OnlyANewerVersionIsAnUpdate) {
  // A pre-release comes before its release, so 1.0.4-rc.1 is older than the running 1.0.4, and
  // build data does not count, so 1.0.4+build.2 is the same version.
  const struct {
    const char* published;
    bool update;
  } cases[] = {
      {"1.0.5", true},          {"1.1.0", true},  {"2.0.0-rc.1", true},  {"1.0.4", false},
      {"1.0.4+build.2", false}, {"1.0.3", false}, {"1.0.4-rc.1", false}, {"0.9.0", false},
  };
  for (const auto& c : cases) {
    const auto answer =
        read_update_answer(platforms_answer(c.published).dump(), "linux-x86_64", "1.0.4");
    if (c.update) {
      EXPECT_TRUE(is_update(answer)) << c.published;
    } else {
      EXPECT_TRUE(is_no_update(answer)) << c.published;
    }
  }
}

TEST(UpdateCheckAnswer, NoContentIsNoUpdate) {
  // White space alone counts as no content; any other body has to be JSON.
  for (const char* body : {"", " \n", "\r\n\t"}) {
    EXPECT_TRUE(is_no_update(read_update_answer(body, "linux-x86_64", "1.0.4")));
  }
}

TEST(UpdateCheckAnswer, MalformedAnswersFailTheCheck) {
  const auto without = [](const char* key) {
    json a = platforms_answer("1.1.0");
    a.erase(key);
    return a;
  };
  // Works on a fresh answer each time, so no case sees another's change. The pointer reaches
  // nested fields, such as the url of one platform.
  const auto with = [](const json::json_pointer& at, const json& value) {
    json a = platforms_answer("1.1.0");
    a[at] = value;
    return a;
  };
  const auto entry_without = [](const char* key) {
    json a = platforms_answer("1.1.0");
    a["platforms"]["linux-x86_64"].erase(key);
    return a;
  };
  // A value of the wrong type is refused like a missing or unreadable one: version 110 gives "no
  // version". When "platforms" is there, this platform needs an entry in it. The last two rows
  // have no "platforms", and the top level then needs both url and signature.
  const struct {
    std::string body;
    const char* says;
  } cases[] = {
      {"{\"version\": \"1.1.0\",", "not JSON"},
      {"<html>502 Bad Gateway</html>", "not JSON"},
      {"[]", "not a JSON object"},
      {"\"1.1.0\"", "not a JSON object"},
      {without("version").dump(), "no version"},
      {with("/version"_json_pointer, 110).dump(), "no version"},
      {with("/version"_json_pointer, "1.1").dump(), "unreadable version"},
      {with("/pub_date"_json_pointer, "yesterday").dump(), "unreadable pub_date"},
      {with("/pub_date"_json_pointer, 1714566600).dump(), "unreadable pub_date"},
      {with("/notes"_json_pointer, json::array()).dump(), "notes"},
      {with("/platforms"_json_pointer, json::array()).dump(), "platforms"},
      {with("/platforms"_json_pointer,
            {{"linux-aarch64", {{"url", "https://a.example/x"}, {"signature", "S"}}}})
           .dump(),
       "no entry for linux-x86_64"},
      {with("/platforms/linux-x86_64"_json_pointer, "https://a.example/x").dump(), "not an object"},
      {entry_without("url").dump(), "no package url"},
      {entry_without("signature").dump(), "no package signature"},
      {with("/platforms/linux-x86_64/signature"_json_pointer, "").dump(), "no package signature"},
      {with("/platforms/linux-x86_64/url"_json_pointer, "http://dl.example.org/t").dump(),
       "not on https"},
      {json{{"version", "1.1.0"}, {"url", "https://dl.example.org/top"}}.dump(),
       "no package signature"},
      {json{{"version", "1.1.0"}, {"signature", "S"}}.dump(), "no package url"},
  };
  for (const auto& c : cases) {
    const auto answer = read_update_answer(c.body, "linux-x86_64", "1.0.4");
    // Ends the test on an answer that was accepted, since the next line reads its error.
    ASSERT_TRUE(is_failure(answer)) << c.body;
    EXPECT_NE(answer.error().find(c.says), std::string::npos) << c.body << ": " << answer.error();
  }
  // The same faults fail the check when the version is not newer: the answer is read whole
  // before it is compared.
  EXPECT_TRUE(is_failure(read_update_answer(with("/pub_date"_json_pointer, "yesterday").dump(),
                                            "linux-x86_64", "9.0.0")));
}

}  // namespace
}  // namespace tonvela
