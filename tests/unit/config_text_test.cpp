// Reading and writing the settings record as text: the rules a damaged or hand-edited file
// meets, and the exact form the program writes.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>

#include "core/config.h"
#include "print_config.h"

namespace tonvela {
namespace {

// Checks the settings record as text in both directions. parse_config reads text directly, while
// config_from_json and check_config_json take a value already parsed by nlohmann::json; several
// tests feed one text to both routes and expect the same answer. format_config and
// format_config_compact write the record, and most of their output is read back and compared, bit
// for bit where the sign of zero matters. Many rows are built on kMin, which has the three
// required keys but no closing brace, so each row adds its own ending.
const std::string kMin = R"({"threshold": 50, "selected_mic": "dev-1", "mini_mode_default": true)";

// Starts from the default record and changes only what the callback touches, so an expected value
// can be built inside a table's initializer.
UserConfig with(auto&& change) {
  UserConfig c;
  change(c);
  return c;
}

// The expected record is compared whole, so a row also fixes the fields its text leaves out: they
// must have their defaults.
struct Valid {
  const char* name;
  std::string text;
  UserConfig expected;
};

TEST(ParseConfig, AcceptsRecordsByTheReadingRules) {
  // The values spelled out in kMin. Later rows copy this record while the table is being built, so
  // it has to come first.
  const UserConfig min = with([](UserConfig& c) {
    c.threshold = 50;
    c.selected_mic = "dev-1";
    c.mini_mode_default = true;
  });
  const Valid cases[] = {
      {"required keys only, the rest default", kMin + "}", min},
      {"white space around", " \t\r\n" + kMin + "}\n\n ", min},
      {"full record",
       R"({"threshold":65.5,"selected_mic":"m","mini_mode_default":false,"sound_alerts":true,)"
       R"("mini_position":"top-left","window_x":-1920,"window_y":300.25})",
       with([](UserConfig& c) {
         c.threshold = 65.5f;
         c.selected_mic = "m";
         c.sound_alerts = true;
         c.mini_position = "top-left";
         c.window_x = -1920;
         c.window_y = 300.25;
       })},
      {"null position means absent", kMin + R"(, "window_x": null, "window_y": 300})",
       with([&](UserConfig& c) {
         // The text begins with kMin, so the expected record begins with min. window_x is null in
         // the text and stays absent, while window_y is set.
         c = min;
         c.window_y = 300;
       })},
      {"unknown keys of any shape are skipped",
       kMin + R"(, "extra": {"threshold": "x", "a": [1, {"b": null}]}, "z": []})", min},
      {"same key in different objects", kMin + R"(, "a": {"k": 1}, "b": {"k": 1}})", min},
      {"exponent and fraction forms",
       R"({"threshold":6.5e1,"selected_mic":"","mini_mode_default":false})",
       with([](UserConfig& c) {
         // 6.5e1 is 65. The empty selected_mic is kept as empty text and not replaced by the
         // default.
         c.threshold = 65;
         c.selected_mic = "";
       })},
      {"threshold narrowed to float",
       R"({"threshold":0.1,"selected_mic":"default","mini_mode_default":false})",
       with([](UserConfig& c) { c.threshold = 0.1f; })},
      {"underflowing number reads as zero",
       R"({"threshold":1e-400,"selected_mic":"default","mini_mode_default":false,"window_x":1e300})",
       with([](UserConfig& c) {
         // 1e-400 is below the smallest double and becomes 0, while 1e300 fits a double. Only
         // overflow is refused, as the table of broken records shows with 1e400.
         c.threshold = 0;
         c.window_x = 1e300;
       })},
      {"escapes and non-ASCII text",
       R"({"threshold":70,"selected_mic":"Mic \"é\" \u00e9 \ud83c\udfa4 \\","mini_mode_default":false})",
       with([](UserConfig& c) { c.selected_mic = "Mic \"é\" é 🎤 \\"; })},
      {"any mini_position text is kept", kMin + R"(, "mini_position": "Top-Left"})",
       with([&](UserConfig& c) {
         // The reader checks type and length here, not meaning: text that differs from a usual
         // value only in case passes through unchanged.
         c = min;
         c.mini_position = "Top-Left";
       })},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    auto got = parse_config(tc.text);
    // Stops before an empty result is dereferenced.
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, tc.expected);
  }
}

TEST(ParseConfig, RefusesEveryBrokenRecord) {
  const std::string big(kMaxConfigString + 1, 'a');
  // A duplicate key is refused at any depth and even for unknown keys, while the table above
  // accepts the same key in two separate objects. The last row stays within the size limit, so it
  // is refused for its form, unlike the row before it with 200000 brackets.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"white space only", " \n"},
      {"array", "[]"},
      {"null", "null"},
      {"number", "42"},
      {"string", R"("x")"},
      {"missing threshold", R"({"selected_mic":"d","mini_mode_default":true})"},
      {"missing selected_mic", R"({"threshold":50,"mini_mode_default":true})"},
      {"missing mini_mode_default", R"({"threshold":50,"selected_mic":"d","sound_alerts":true})"},
      {"threshold as text", R"({"threshold":"65","selected_mic":"d","mini_mode_default":true})"},
      {"threshold null", R"({"threshold":null,"selected_mic":"d","mini_mode_default":true})"},
      {"selected_mic number", R"({"threshold":5,"selected_mic":1,"mini_mode_default":true})"},
      {"mini_mode_default text",
       R"({"threshold":5,"selected_mic":"d","mini_mode_default":"true"})"},
      {"sound_alerts null", kMin + R"(, "sound_alerts": null})"},
      {"mini_position null", kMin + R"(, "mini_position": null})"},
      {"window_x text", kMin + R"(, "window_x": "1"})"},
      {"window_y bool", kMin + R"(, "window_y": true})"},
      {"known key holding an object", kMin + R"(, "mini_position": {}})"},
      {"trailing comma", kMin + ",}"},
      {"line comment", kMin + "} // note"},
      {"block comment", "/* c */" + kMin + "}"},
      {"byte-order mark", "\xEF\xBB\xBF" + kMin + "}"},
      {"second object", kMin + "}{}"},
      {"trailing text", kMin + "} x"},
      {"duplicate key", kMin + R"(, "threshold": 60})"},
      {"duplicate unknown key", kMin + R"(, "x": 1, "x": 1})"},
      {"duplicate key deep inside", kMin + R"(, "x": [{"k": 1, "k": 2}]})"},
      {"threshold beyond float",
       R"({"threshold":1e39,"selected_mic":"d","mini_mode_default":true})"},
      {"number beyond double",
       R"({"threshold":1e400,"selected_mic":"d","mini_mode_default":true})"},
      {"NaN literal", R"({"threshold":NaN,"selected_mic":"d","mini_mode_default":true})"},
      {"single quotes", R"({'threshold':5,'selected_mic':'d','mini_mode_default':true})"},
      {"invalid UTF-8 in a string", R"({"threshold":5,"selected_mic":"a)"
                                    "\xC3\x28"
                                    R"(","mini_mode_default":true})"},
      {"overlong UTF-8 form", R"({"threshold":5,"selected_mic":")"
                              "\xC0\xAF"
                              R"(","mini_mode_default":true})"},
      {"UTF-8 surrogate", R"({"threshold":5,"selected_mic":")"
                          "\xED\xA0\x80"
                          R"(","mini_mode_default":true})"},
      {"lone surrogate escape",
       R"({"threshold":5,"selected_mic":"\ud800","mini_mode_default":true})"},
      {"raw control character",
       "{\"threshold\":5,\"selected_mic\":\"a\tb\",\"mini_mode_default\":true}"},
      {"overlong selected_mic",
       R"({"threshold":5,"selected_mic":")" + big + R"(","mini_mode_default":true})"},
      {"text beyond the size limit",
       kMin + R"(, "pad": ")" + std::string(kMaxConfigText, ' ') + "\"}"},
      {"deep nesting beyond the size limit",
       kMin + R"(, "x": )" + std::string(100000, '[') + std::string(100000, ']') + "}"},
      {"unclosed deep nesting", kMin + R"(, "x": )" + std::string(30000, '{')},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    // Only the refusal is visible, not its cause, so a row proves its rule only if the rest of its
    // record is sound. Keep to one fault when adding a row.
    EXPECT_FALSE(parse_config(tc.text).has_value());
  }
}

TEST(ParseConfig, TextsOfUpTo4096BytesInBothReaders) {
  std::string e_acute;  // 2048 two-byte characters
  // 2048 characters of two bytes make 4096 bytes, exactly at the limit. One more "a" makes 4097,
  // although that is only 2049 characters.
  for (int i = 0; i < 2048; ++i) e_acute += "\xC3\xA9";
  const struct {
    const char* name;
    std::string text;
    bool taken;
  } cases[] = {
      {"4096 ASCII bytes", std::string(4096, 'a'), true},
      {"4097 ASCII bytes", std::string(4097, 'a'), false},
      {"4096 bytes of two-byte characters", e_acute, true},
      {"4097 bytes, the last a one-byte character", e_acute + "a", false},
      // Counted in bytes of the text, not of its escaped form in the file (6 bytes each).
      {"4096 control characters", std::string(4096, '\x01'), true},
      {"4097 control characters", std::string(4097, '\x01'), false},
  };
  for (const auto& tc : cases) {
    // The two text fields share the limit, so each case is tried in one and then in the other,
    // with the other field left at its default.
    for (const bool mic : {true, false}) {
      SCOPED_TRACE(std::string(tc.name) + (mic ? " in selected_mic" : " in mini_position"));
      // The conditional below yields the chosen field itself, not a copy, so the assignment
      // changes c.
      UserConfig c;
      (mic ? c.selected_mic : c.mini_position) = tc.text;
      // The writer does not enforce the limit: a text of 4097 bytes is written in full, and it is
      // the readers that refuse it.
      const std::string file = format_config(c);
      const auto read = parse_config(file);
      // The second route: the library parses the text first, then the record rules are applied to
      // the resulting value.
      const auto checked = config_from_json(nlohmann::json::parse(file));
      if (tc.taken) {
        EXPECT_EQ(read, c);
        EXPECT_EQ(checked, c);
      } else {
        EXPECT_EQ(read, std::nullopt);
        EXPECT_EQ(checked, std::nullopt);
      }
    }
  }
  // The longest texts allowed, in their longest written form, still fit the settings text.
  UserConfig longest;
  longest.selected_mic.assign(kMaxConfigString, '\x01');
  longest.mini_position.assign(kMaxConfigString, '\x01');
  // Sign, 17 digits, point and a three-digit exponent come to 24 characters, about as long as a
  // written double gets.
  longest.window_x = -1.2345678901234567e-300;
  longest.window_y = -1.2345678901234567e-300;
  EXPECT_EQ(parse_config(format_config(longest)), longest);
}

TEST(ParseConfig, DeepNestingWithinTheSizeLimitNeedsNoRecursion) {
  // 30000 levels would overflow the stack of a recursive reader.
  const std::string deep = std::string(30000, '[') + std::string(30000, ']');
  auto got = parse_config(kMin + R"(, "x": )" + deep + "}");
  ASSERT_TRUE(got.has_value());
  // The value read before the nested part has to survive the skipping of it.
  EXPECT_EQ(got->threshold, 50.0f);
  std::string objects;
  // Each level adds five characters at the front and one at the end, so the text has 10000 x 6 + 1
  // = 60001 and stays within the limit. The key "a" recurs at each level, which is no duplicate
  // because each object has its own keys.
  for (int i = 0; i < 10000; ++i) objects += R"({"a":)";
  objects += "1" + std::string(10000, '}');
  EXPECT_TRUE(parse_config(kMin + R"(, "x": )" + objects + "}").has_value());
}

// Numbers at the edges of the two floating-point types: the streaming reader and the general
// JSON reader must agree on each, and an accepted record must survive being written and read
// again bit for bit (so a signed zero stays signed).
TEST(ParseConfig, NumberEdgesReadAlikeInBothReadersAndAfterARewrite) {
  constexpr float kFloatMax = std::numeric_limits<float>::max();
  // The expected value is held as a double for both keys and narrowed to float for threshold rows
  // before comparing. Note the pair "-0.0" and "-0": the first keeps its sign, the second is read
  // as an integer and gives plain zero.
  const struct {
    const char* name;
    const char* key;  // "threshold" (narrowed to 32 bits) or "window_x" (64 bits)
    std::string number;
    std::optional<double> expected;  // nothing: the record is refused
  } cases[] = {
      // The largest float is written as 3.4028235e+38, which lies above it as a double.
      {"largest float as the writer writes it", "threshold", "3.4028235e+38", kFloatMax},
      {"just below the largest float", "threshold", "3.4028234e+38", kFloatMax},
      {"negative largest float", "threshold", "-3.4028235e+38", -kFloatMax},
      {"just below the rounding midpoint", "threshold", "3.402823567797336e+38", kFloatMax},
      // 2^128 - 2^103, halfway to 2^128: rounds to infinity, in 39 plain digits.
      {"rounding midpoint", "threshold", "340282356779733661637539395458142568448", std::nullopt},
      {"smallest float subnormal", "threshold", "1e-45", 1e-45f},
      {"below half the smallest float subnormal", "threshold", "5e-46", 0.0},
      {"float negative zero", "threshold", "-0.0", -0.0},
      {"integer negative zero is zero", "threshold", "-0", 0.0},
      {"many digits after the point", "threshold",
       "70.0000000000000000000000000000000000000000000000000000000000000001", 70.0},
      {"double subnormal", "window_x", "1e-320", 1e-320},
      {"smallest double subnormal", "window_x", "4.9406564584124654e-324",
       std::numeric_limits<double>::denorm_min()},
      {"double negative zero", "window_x", "-0.0", -0.0},
      {"largest double", "window_x", "1.7976931348623157e+308", std::numeric_limits<double>::max()},
      {"beyond double in plain digits", "window_x", "1" + std::string(400, '0'), std::nullopt},
      {"integer beyond 64 bits", "window_x", "18446744073709551616", 18446744073709551616.0},
      {"underflow in plain digits", "window_x", "0." + std::string(400, '0') + "1", 0.0},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    const bool is_threshold = std::string(tc.key) == "threshold";
    // A threshold row puts the number under test in the required key. A window_x row needs a valid
    // threshold as well, so 70 is filled in.
    const std::string text = (is_threshold ? R"({"threshold":)" + tc.number
                                           : R"({"threshold":70,"window_x":)" + tc.number) +
                             R"(,"selected_mic":"","mini_mode_default":false})";
    const auto streamed = parse_config(text);
    // The false argument turns exceptions off: a number too large for a double gives a discarded
    // value instead of a throw, and config_from_json must refuse that value.
    const auto general = config_from_json(nlohmann::json::parse(text, nullptr, false));
    ASSERT_EQ(streamed.has_value(), tc.expected.has_value());
    ASSERT_EQ(general.has_value(), tc.expected.has_value());
    // Both readers have refused the record as expected, so there is nothing to dereference or
    // write back.
    if (!tc.expected) continue;
    // Compares bit patterns because -0.0 == 0.0 holds, so == would miss a lost sign. The 32 bits
    // of a float are widened to 64 to give both keys one return type.
    const auto bits = [&](const UserConfig& c) -> uint64_t {
      return is_threshold ? std::bit_cast<uint32_t>(c.threshold)
                          : std::bit_cast<uint64_t>(c.window_x.value());
    };
    const uint64_t want = is_threshold ? std::bit_cast<uint32_t>(static_cast<float>(*tc.expected))
                                       : std::bit_cast<uint64_t>(*tc.expected);
    EXPECT_EQ(bits(*streamed), want);
    EXPECT_EQ(bits(*general), want);
    // Both written forms must give the same bits again; the text is printed on failure because it
    // shows which form went wrong.
    for (const std::string& written :
         {format_config(*streamed), format_config_compact(*streamed)}) {
      const auto back = parse_config(written);
      ASSERT_TRUE(back.has_value()) << written;
      EXPECT_EQ(bits(*back), want) << written;
    }
  }
}

TEST(FormatConfig, DefaultRecordInBothForms) {
  // Fixes the default values, the key order, the indent of two spaces and the missing final
  // newline all at once. An absent position is written as null, not left out.
  EXPECT_EQ(format_config({}),
            "{\n"
            "  \"threshold\": 70.0,\n"
            "  \"selected_mic\": \"default\",\n"
            "  \"mini_mode_default\": false,\n"
            "  \"sound_alerts\": false,\n"
            "  \"mini_position\": \"top-right\",\n"
            "  \"window_x\": null,\n"
            "  \"window_y\": null\n"
            "}");
  // The same keys in the same order with no white space between them.
  EXPECT_EQ(format_config_compact({}),
            R"({"threshold":70.0,"selected_mic":"default","mini_mode_default":false,)"
            R"("sound_alerts":false,"mini_position":"top-right","window_x":null,"window_y":null})");
}

TEST(FormatConfig, NumbersInTheShortestFormThatReadsBack) {
  // A whole number keeps ".0", and by 1e16 the exponent form has taken over. 9007199254740993 is
  // 2^53 + 1, which no double can hold, so the literal is already ...992 before it is written.
  // JSON has no form for NaN or infinity, so they become null and would read back as absent.
  const struct {
    double value;
    const char* text;
  } coords[] = {
      {65, "65.0"},
      {-0.0, "-0.0"},
      {300.25, "300.25"},
      {1e6, "1000000.0"},
      {9007199254740993.0, "9007199254740992.0"},
      {1e16, "1e+16"},
      {1e21, "1e+21"},
      {1.5e-7, "1.5e-07"},
      {0.1, "0.1"},
      {-1920, "-1920.0"},
      {std::nan(""), "null"},
      {-INFINITY, "null"},
  };
  for (const auto& tc : coords) {
    SCOPED_TRACE(tc.text);
    UserConfig c;
    c.window_x = tc.value;
    const std::string text = format_config_compact(c);
    // The comma closes the match: without it "0.1" would also be found at the start of a longer
    // number such as 0.1000001. window_y follows window_x in the record, so a comma is there.
    EXPECT_NE(text.find(std::string("\"window_x\":") + tc.text + ","), std::string::npos) << text;
  }
  const struct {
    float value;
    const char* text;
  } thresholds[] = {
      {0.1f, "0.1"},  // the float's own shortest form, not 0.10000000149011612
      {65.0f, "65.0"},
      {16777216.0f, "16777216.0"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {1e-45f, "1e-45"},
  };
  for (const auto& tc : thresholds) {
    SCOPED_TRACE(tc.text);
    UserConfig c;
    c.threshold = tc.value;
    // threshold is the first key, so the start of the text is enough, and the comma again rules
    // out extra digits.
    EXPECT_TRUE(
        format_config_compact(c).starts_with(std::string("{\"threshold\":") + tc.text + ","));
  }
}

TEST(FormatConfig, TextsAreEscapedAsValidJson) {
  UserConfig c;
  // The length is given because the text contains a zero byte, where a plain literal would end.
  // The thirteen bytes count é as two. A backslash followed by the letter n comes before a real
  // line break, to show that the two are escaped differently.
  c.selected_mic = std::string("q\"b\\n\n\t\x01 é\0z", 13);
  c.mini_position = "bad \xFF byte";
  const std::string text = format_config_compact(c);
  EXPECT_NE(text.find(R"("selected_mic":"q\"b\\n\n\t\u0001 é\u0000z")"), std::string::npos) << text;
  // Invalid UTF-8 handed in by code is replaced, so the file always reads back.
  auto back = parse_config(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->selected_mic, c.selected_mic);
  // The single byte FF comes back as the three bytes of U+FFFD, the replacement character, so this
  // field does change on the way, unlike selected_mic.
  EXPECT_EQ(back->mini_position, "bad \xEF\xBF\xBD byte");
}

TEST(FormatConfig, EveryRecordReadsBackUnchanged) {
  // The fixed seed repeats the same records on each run with the same standard library, so a
  // failure can be reproduced.
  std::mt19937_64 rng(12345);
  std::uniform_int_distribution<int> len(0, 12), ch(0, 255);
  // Values below 128 give any ASCII character, control characters and the zero byte included; 128
  // to 199 give é and 200 to 255 the microphone. Bytes above 127 are not added singly, because
  // invalid UTF-8 would be replaced and the text would not read back unchanged. Twelve characters
  // of at most four bytes stay far below the length limit.
  const auto random_text = [&] {
    std::string s;
    for (int n = len(rng); n > 0; --n) {
      const int c = ch(rng);
      if (c < 128) {
        s += static_cast<char>(c);
      } else {
        s += c < 200 ? "é" : "🎤";
      }
    }
    return s;
  };
  for (int i = 0; i < 20000; ++i) {
    UserConfig c;
    // Random bits can form NaN or infinity, which have no JSON number. The threshold is required
    // and may not be null, so another value is drawn.
    do {
      c.threshold = std::bit_cast<float>(static_cast<uint32_t>(rng()));
    } while (!std::isfinite(c.threshold));
    double x = std::bit_cast<double>(rng());
    // A position may be absent, so a non-finite draw is simply dropped and the record is written
    // with null.
    if (std::isfinite(x)) c.window_x = x;
    // One record in three gets a whole-number position, negative ones included, to exercise the
    // ".0" form beside the arbitrary doubles of window_x.
    if (i % 3 == 0) c.window_y = static_cast<double>(static_cast<int32_t>(rng()));
    c.selected_mic = random_text();
    c.mini_position = random_text();
    // The two lowest bits of i run through all four combinations of the flags.
    c.mini_mode_default = i & 1;
    c.sound_alerts = i & 2;
    const std::string text = i % 2 ? format_config(c) : format_config_compact(c);
    auto back = parse_config(text);
    ASSERT_TRUE(back.has_value()) << text;
    // Checked by bits before the whole record, since == would accept 0.0 for -0.0.
    ASSERT_EQ(std::bit_cast<uint32_t>(back->threshold), std::bit_cast<uint32_t>(c.threshold))
        << text;
    ASSERT_EQ(*back, c) << text;
  }
}

TEST(CheckConfigJson, SameRulesOnParsedValuesWithTheKeyNamed) {
  using nlohmann::json;
  // A null position and an unknown key are accepted on this route too.
  auto ok = check_config_json(json::parse(R"({"threshold":65,"selected_mic":"d",
      "mini_mode_default":true,"window_y":null,"other":[1]})"));
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->threshold, 65.0f);
  EXPECT_FALSE(ok->window_y.has_value());

  // Each row breaks one rule and names the key the message must mention. 1e300 fits a double but
  // not the 32-bit threshold, and the number 1 does not pass for true.
  const struct {
    const char* json;
    const char* key;
  } refusals[] = {
      {R"({"threshold":65,"mini_mode_default":true})", "selected_mic"},
      {R"({"selected_mic":"d","mini_mode_default":true})", "threshold"},
      {R"({"threshold":65,"selected_mic":"d"})", "mini_mode_default"},
      {R"({"threshold":"65","selected_mic":"d","mini_mode_default":true})", "threshold"},
      {R"({"threshold":1e300,"selected_mic":"d","mini_mode_default":true})", "threshold"},
      {R"({"threshold":6,"selected_mic":"d","mini_mode_default":1})", "mini_mode_default"},
      {R"({"threshold":6,"selected_mic":"d","mini_mode_default":true,"sound_alerts":null})",
       "sound_alerts"},
      {R"({"threshold":6,"selected_mic":"d","mini_mode_default":true,"window_x":[]})", "window_x"},
  };
  for (const auto& tc : refusals) {
    SCOPED_TRACE(tc.json);
    auto r = check_config_json(json::parse(tc.json));
    ASSERT_FALSE(r.ok());
    // The key is searched for together with its quotes, so the message has to quote the exact
    // name.
    EXPECT_NE(r.error().find(std::string("\"") + tc.key + "\""), std::string::npos) << r.error();
  }
  // A value that is not an object gives an empty result rather than an exception.
  EXPECT_FALSE(config_from_json(json::array()).has_value());
  UserConfig long_mic;
  long_mic.selected_mic.assign(kMaxConfigString + 1, 'm');
  // The overlong text is written in full and parses as JSON, so the refusal comes from the length
  // rule in config_from_json.
  EXPECT_FALSE(config_from_json(json::parse(format_config(long_mic))).has_value());
}

}  // namespace
}  // namespace tonvela
