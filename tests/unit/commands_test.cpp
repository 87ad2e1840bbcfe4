// The command table against recording ports: the order of the window requests, and which
// shell facility is asked with what, is the behaviour.
#include "core/commands.h"

#include <map>
#include <nlohmann/json.hpp>
#include <ostream>

#include "core/config.h"
#include "print_config.h"
#include "temp_home.h"

namespace tonvela {

// Failing comparisons show the answer, not its bytes.
inline void PrintTo(const Answer& answer, std::ostream* os) {
  *os << (answer ? "answer " + *answer : "error " + answer.error());
}

namespace {
using nlohmann::json;
using Calls = std::vector<std::string>;

std::string b(bool v) { return v ? "true" : "false"; }
// The comma goes in front of each number but the first, when the string is still empty: {280, 44}
// gives "280,44". There are no spaces, and the expected call texts depend on that.
std::string nums(std::initializer_list<int> v) {
  std::string s;
  for (int n : v) s += (s.empty() ? "" : ",") + std::to_string(n);
  return s;
}

// Records each request as "name(args)" and fails those named in `failures` with their text.
class Recorder {
 public:
  // Requests in the order they were made. A test that runs several cases on one fake has to clear
  // the list between them.
  Calls calls;
  std::map<std::string, std::string> failures;  // call name -> error text

 protected:
  // The request is logged before the failure is looked up, so a failing call still shows in the
  // list. An entry in failures stays in force for each later call of that name until the test
  // removes it.
  Status record(const std::string& name, const std::string& args) {
    calls.push_back(name + "(" + args + ")");
    if (auto it = failures.find(name); it != failures.end()) return Error{it->second};
    return {};
  }
};

// Only the methods that go through record() can be failed by name. An entry for current_monitor,
// show, focus, start_restore or cancel_restore has no effect; a failing monitor query is set up
// through the monitor field instead.
class FakeWindow final : public WindowPort, public Recorder {
 public:
  // The scale matters to the expected positions: 1920x1080 at 1.25 is 1536x864 in the units the
  // window requests use.
  Result<std::optional<Monitor>> monitor = std::optional<Monitor>(Monitor{0, 0, 1920, 1080, 1.25});
  std::vector<RestoreStep> restore;

  Status set_resizable(bool v) override { return record("set_resizable", b(v)); }
  Status set_decorated(bool v) override { return record("set_decorated", b(v)); }
  Status set_size_limits(int a, int b2, int c, int d) override {
    return record("set_size_limits", nums({a, b2, c, d}));
  }
  Status clear_size_limits() override { return record("clear_size_limits", ""); }
  Status set_size(int w, int h) override { return record("set_size", nums({w, h})); }
  Status set_keep_above(bool v) override { return record("set_keep_above", b(v)); }
  Result<std::optional<Monitor>> current_monitor() override {
    calls.push_back("current_monitor()");
    return monitor;
  }
  Status move(int x, int y) override { return record("move", nums({x, y})); }
  void show() override { calls.push_back("show()"); }
  void focus() override { calls.push_back("focus()"); }
  // The steps are kept for comparison and not carried out, so none of their requests reach the
  // call list.
  void start_restore(std::vector<RestoreStep> steps) override {
    calls.push_back("start_restore()");
    restore = std::move(steps);
  }
  void cancel_restore() override { calls.push_back("cancel_restore()"); }
};

// Answers at once, which is one of the times a facility may answer.
class FakeShell final : public ShellPort, public Recorder {
 public:
  // An empty optional stands for having no feed service, which the command answers with null, not
  // with an error.
  std::optional<std::string> feed = "{\"items\":[]}";
  // This is already JSON and becomes the answer as it stands, while the feed text is wrapped as a
  // JSON string.
  std::string update = R"({"version":"9.0.0"})";

  void open_url(const std::string& url, std::function<void(Status)> done) override {
    done(record("open_url", url));
  }
  // The port method returns nothing, so a failure set for this name is dropped and the command
  // still answers null.
  void write_clipboard(const std::string& text) override { (void)record("write_clipboard", text); }
  // Name and text are logged as one argument with a bar between them. Success gives a made-up
  // path; no file is written.
  Result<std::string> save_download(const std::string& name, const std::string& text) override {
    if (auto saved = record("save_download", name + "|" + text); !saved) {
      return Error{saved.error()};
    }
    return "/home/u/Downloads/" + name;
  }
  void fetch_feed(std::function<void(Result<std::optional<std::string>>)> done) override {
    // The return matters: without it the callback would run a second time with the feed, and
    // run_on would report two answers.
    if (auto fetched = record("fetch_feed", ""); !fetched) return done(Error{fetched.error()});
    done(feed);
  }
  Status register_shortcut(const std::string& accelerator) override {
    return record("register_shortcut", accelerator);
  }
  void unregister_shortcuts() override { (void)record("unregister_shortcuts", ""); }
  void check_update(std::function<void(Result<std::string>)> done) override {
    if (auto checked = record("check_update", ""); !checked) return done(Error{checked.error()});
    done(update);
  }
  void install_update(std::function<void(Status)> done) override {
    done(record("install_update", ""));
  }
  Status relaunch() override { return record("relaunch", ""); }
};

// The JSON text null is a successful answer, used by commands that have nothing to hand back.
const Answer kNull = std::string("null");
Answer failed(std::string text) { return Error{std::move(text)}; }

// Runs one command and returns its answer; every command answers exactly once.
Answer run_on(WindowPort& window, ShellPort& shell, std::string_view name, const json& args) {
  // Answers are gathered in a list, not a single variable, so that a second one is counted and
  // does not silently overwrite the first.
  std::vector<Answer> answers;
  run_command(name, args, {window, shell}, [&](Answer a) { answers.push_back(std::move(a)); });
  // The count can be checked right after the call because the fakes answer before they return.
  // ASSERT_EQ cannot be used in a function that returns a value, so an empty list is handled on
  // the next line.
  EXPECT_EQ(answers.size(), 1u) << name;
  return answers.empty() ? failed("no answer") : answers.front();
}

// Cancelling comes first because a restore still pausing between its steps would go on to make the
// window resizable and decorated again after mini mode had turned both off.
const Calls kEnterPrefix = {"cancel_restore()", "set_resizable(false)", "set_decorated(false)"};

// Builds the full request list for a bar 280 wide and h high. Both pairs of limits are equal,
// which pins the window to that size. Without a move text the list ends at the monitor query, as
// it does when no position can be worked out.
Calls enter(int h, std::optional<std::string> move) {
  Calls c = kEnterPrefix;
  const std::string hs = std::to_string(h);
  c.push_back("set_size_limits(280," + hs + ",280," + hs + ")");
  c.push_back("set_size(280," + hs + ")");
  c.push_back("current_monitor()");
  if (move) c.push_back("move(" + *move + ")");
  return c;
}

// GoogleTest builds a new fixture for each test, so the fakes start with no calls and no failures.
// Within one test they keep both from case to case.
class Commands : public testing::TempHome {
 protected:
  // The text has to be valid JSON, since json::parse throws otherwise. Tests with very long or
  // prebuilt arguments use run_args instead.
  Answer run(std::string_view name, const std::string& args) {
    return run_args(name, json::parse(args));
  }
  Answer run_args(std::string_view name, const json& args) {
    return run_on(window, shell, name, args);
  }
  FakeWindow window;
  FakeShell shell;
};

TEST_F(Commands, RefusalsNameTheCommandOrKeyAndChangeNothing) {
  // The stored text leaves out fields that a save writes, such as window_x, so even a save of the
  // same values would show in the byte comparison below.
  const std::string stored = R"({"threshold":50,"selected_mic":"d","mini_mode_default":true})";
  write_settings(stored);
  const struct {
    const char* name;
    const char* args;
    std::vector<const char*> named;  // texts the refusal must contain
  } cases[] = {
      {"drop_database", "{}", {"\"drop_database\"", "not allowed"}},
      {"window.start_dragging", "{}", {"\"window.start_dragging\""}},
      {"Get_Config", "{}", {"\"Get_Config\""}},
      {"get_config", "[]", {"get_config", "object"}},
      {"set_mini_mode", "null", {"set_mini_mode", "object"}},
      {"set_mini_mode", "{}", {"set_mini_mode", "\"active\""}},
      {"set_mini_mode", R"({"active":"true"})", {"set_mini_mode", "\"active\"", "boolean"}},
      {"set_mini_mode", R"({"active":true,"height":"84"})", {"set_mini_mode", "\"height\""}},
      {"set_mini_mode", R"({"active":true,"height":-5})", {"set_mini_mode", "\"height\""}},
      {"set_mini_mode", R"({"active":true,"height":1e300})", {"set_mini_mode", "\"height\""}},
      {"set_mini_mode", R"({"active":false,"position":7})", {"set_mini_mode", "\"position\""}},
      {"set_always_on_top", "{}", {"set_always_on_top", "\"value\""}},
      {"set_always_on_top", R"({"value":1})", {"set_always_on_top", "\"value\""}},
      {"save_config", "{}", {"save_config", "\"config\""}},
      {"save_config", R"({"config":"x"})", {"save_config", "\"config\""}},
      {"save_config",
       R"({"config":{"threshold":60,"mini_mode_default":false}})",
       {"save_config", "\"selected_mic\""}},
      {"save_config",
       R"({"config":{"threshold":"60","selected_mic":"x","mini_mode_default":false}})",
       {"save_config", "\"threshold\""}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(std::string(tc.name) + " " + tc.args);
    const Answer r = run(tc.name, tc.args);
    ASSERT_FALSE(r.ok());
    // Each listed fragment must appear: the string "true" for active has to be refused with the
    // command, the key and the expected type.
    for (const char* text : tc.named)
      EXPECT_NE(r.error().find(text), std::string::npos) << r.error();
    EXPECT_TRUE(window.calls.empty());
    EXPECT_TRUE(shell.calls.empty());
    EXPECT_EQ(read_file(settings_file()), stored);
  }
}

TEST_F(Commands, RefusalTextOfAHostileNameStaysShortAndQuoted) {
  // The name is quoted as a JSON string, so it cannot end the quote or break the line, and cut
  // after 100 bytes.
  const std::string hundred(100, 'x');
  // The limit counts bytes of the name before escaping. 99 x and a quote fill it, so the newline
  // is cut, yet the quote still prints as two characters. The dots come after the closing quote,
  // and a name of exactly 100 bytes gets none.
  const struct {
    // A std::string, because one name holds a zero byte that would end a C string; that row also
    // passes its length of 5 for the same reason.
    std::string name;
    std::string quoted;
  } cases[] = {
      {"a\"b", R"("a\"b")"},
      {"back\\slash", R"("back\\slash")"},
      {"line\nbreak\r\ttab", R"("line\nbreak\r\ttab")"},
      {std::string("nul\0\x01", 5), R"("nul\u0000\u0001")"},
      {"bad \xFF byte", "\"bad \xEF\xBF\xBD byte\""},
      {hundred, '"' + hundred + '"'},
      {hundred + "\"\n", '"' + hundred + "\"..."},
      {std::string(99, 'x') + "\"\n", '"' + std::string(99, 'x') + R"(\"")" + "..."},
      {std::string(5000, 'x') + "\"\n", '"' + hundred + "\"..."},
      // A cut through a character leaves a replacement character, never a broken sequence.
      {std::string(99, 'x') + "\xC3\xA9", '"' + std::string(99, 'x') + "\xEF\xBF\xBD\"..."},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name.substr(0, 20));
    EXPECT_EQ(refused_text(tc.name), "command " + tc.quoted + " is not allowed");
  }
}

TEST_F(Commands, GetConfigAnswersTheStoredRecordCompactly) {
  // Nothing has been stored yet, so this is the default record, with the absent window position
  // written as null.
  EXPECT_EQ(run("get_config", "{}"),
            Answer(R"({"threshold":70.0,"selected_mic":"default","mini_mode_default":false,)"
                   R"("sound_alerts":false,"mini_position":"top-right","window_x":null,)"
                   R"("window_y":null})"));
  // Whole numbers come back as floating point, 65 as 65.0 and -10 as -10.0, and the two fields
  // left out here are filled from the defaults.
  write_settings(R"({"threshold":65,"selected_mic":"usb","mini_mode_default":true,
                     "window_x":-10,"window_y":2.5})");
  // Unlike the commands that take no arguments at all, get_config passes over a key it does not
  // know.
  EXPECT_EQ(*run("get_config", R"({"ignored":1})"),
            R"({"threshold":65.0,"selected_mic":"usb","mini_mode_default":true,)"
            R"("sound_alerts":false,"mini_position":"top-right","window_x":-10.0,"window_y":2.5})");
  EXPECT_TRUE(window.calls.empty());
}

TEST_F(Commands, SaveConfigReplacesTheRecordButKeepsTheWindowPosition) {
  // sound_alerts and mini_position are stored with values other than their defaults, so a merge of
  // old and new records would show.
  write_settings(R"({"threshold":50,"selected_mic":"d","mini_mode_default":true,
                     "sound_alerts":true,"mini_position":"top-left","window_x":100,"window_y":200})");
  EXPECT_EQ(run("save_config", R"({"config":{"threshold":60,"selected_mic":"usb",
                                              "mini_mode_default":false}})"),
            kNull);
  UserConfig expected;
  expected.threshold = 60;
  expected.selected_mic = "usb";
  expected.window_x = 100;  // recorded by the host, not the page's to drop
  expected.window_y = 200;
  EXPECT_EQ(load_config(), expected);  // the other fields took their defaults, nothing merged

  // A record that does carry a position is taken as it is.
  ASSERT_TRUE(run("save_config", R"({"config":{"threshold":60,"selected_mic":"usb",
                 "mini_mode_default":false,"window_x":5}})")
                  .ok());
  // Giving window_x alone counts as carrying a position: the stored 200 is not filled in for
  // window_y, which ends up empty.
  expected.window_x = 5;
  expected.window_y.reset();
  EXPECT_EQ(load_config(), expected);
}

TEST_F(Commands, SaveConfigOverADamagedFileKeepsNoWindowPosition) {
  // The position is carried over only from a stored record that reads. A damaged file reads as
  // the default record, which has none, even when its own window_x and window_y are intact.
  const std::string position = R"("window_x":100,"window_y":200)";
  // Four kinds of damage: mini_mode_default is missing, sound_alerts is a number, window_x appears
  // twice, and text follows the closing brace. Each leaves a readable position in place, which a
  // lenient reader could still pick up.
  const std::string damaged[] = {
      R"({"threshold":50,"selected_mic":"d",)" + position + "}",
      R"({"threshold":50,"selected_mic":"d","mini_mode_default":true,"sound_alerts":1,)" +
          position + "}",
      R"({"threshold":50,"selected_mic":"d","mini_mode_default":true,)" + position +
          R"(,"window_x":100})",
      R"({"threshold":50,"selected_mic":"d","mini_mode_default":true,)" + position + "} x",
  };
  UserConfig page;
  page.threshold = 60;
  page.selected_mic = "usb";
  for (const auto& text : damaged) {
    SCOPED_TRACE(text);
    write_settings(text);
    EXPECT_EQ(run("save_config", R"({"config":{"threshold":60,"selected_mic":"usb",
                                                "mini_mode_default":false}})"),
              kNull);
    // Comparing the whole file with format_config of a record without a position shows that 100
    // and 200 are gone and that the damaged text was replaced.
    EXPECT_EQ(read_file(settings_file()), format_config(page));  // "window_x": null, ...
  }
}

TEST_F(Commands, SaveConfigAnswersTheSystemTextWhenTheWriteFails) {
  // A directory where the file belongs makes the write fail even for root, whom a permission bit
  // would not stop. The expected text is the system's message for that error.
  std::filesystem::create_directories(settings_file());
  EXPECT_EQ(run("save_config", R"({"config":{"threshold":60,"selected_mic":"u",
                                              "mini_mode_default":false}})"),
            failed("Is a directory"));
}

TEST_F(Commands, SetAlwaysOnTopPassesTheFlagAndItsFailure) {
  EXPECT_EQ(run("set_always_on_top", R"({"value":false})"), kNull);
  EXPECT_EQ(run("set_always_on_top", R"({"value":true})"), kNull);
  // The failure is set after two successful calls, so the third request is still listed but
  // answers with the port's own text.
  window.failures["set_keep_above"] = "no window";
  EXPECT_EQ(run("set_always_on_top", R"({"value":true})"), failed("no window"));
  EXPECT_EQ(window.calls,
            (Calls{"set_keep_above(false)", "set_keep_above(true)", "set_keep_above(true)"}));
}

TEST_F(Commands, EnteringMiniModeRunsTheStepsInOrder) {
  // The bar keeps 16 from the edges. At scale 1.25 the monitor is 1920 / 1.25 = 1536 wide, so
  // top-right puts x at 1536 - 280 - 16 = 1240.
  const Monitor scaled{0, 0, 1920, 1080, 1.25};
  // This monitor starts at x 1920, and its offset has to be part of the result: 1920 + 1920 - 280
  // - 16 = 3544.
  const Monitor second{1920, 0, 1920, 1080, 1.0};
  // Only the exact text top-left moves the bar to the left. Another case, a trailing space or null
  // falls back to top-right without an error, and a null or absent height gives 44.
  const struct {
    const char* args;
    Monitor monitor;
    Calls expected;
  } cases[] = {
      {R"({"active":true})", scaled, enter(44, "1240,16")},
      {R"({"active":true,"position":"top-left","height":84})", scaled, enter(84, "16,16")},
      {R"({"active":true,"position":"Top-Left"})", scaled, enter(44, "1240,16")},
      {R"({"active":true,"position":"top-left "})", scaled, enter(44, "1240,16")},
      {R"({"active":true,"position":null,"height":null})", second, enter(44, "3544,16")},
      {R"({"active":true,"height":84.4})", second, enter(84, "3544,16")},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.args);
    window.calls.clear();
    window.monitor = std::optional<Monitor>(tc.monitor);
    EXPECT_EQ(run("set_mini_mode", tc.args), kNull);
    EXPECT_EQ(window.calls, tc.expected);
  }
}

TEST_F(Commands, MiniBarHeightIsRoundedHalvesUpToWholePixelsFrom1To10000) {
  // The range is checked on the rounded value: 0.4 and -0.4 round to 0 and are refused, 0.5
  // becomes 1, 10000.4 becomes 10000, and 10000.5 becomes 10001, one too many.
  const struct {
    const char* height;
    std::optional<int> bar;  // nullopt = refused before any window request
  } cases[] = {
      {"0", std::nullopt},
      {"0.4", std::nullopt},
      {"0.5", 1},
      {"1", 1},
      {"84.4", 84},
      {"84.5", 85},
      {"9999.5", 10000},
      {"10000", 10000},
      {"10000.4", 10000},
      {"10000.5", std::nullopt},
      {"-0.4", std::nullopt},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.height);
    window.calls.clear();
    // The height is kept as text and spliced into the JSON, so the parser sees exactly the digits
    // in the table.
    const Answer r =
        run("set_mini_mode", std::string(R"({"active":true,"height":)") + tc.height + "}");
    if (tc.bar) {
      EXPECT_EQ(r, kNull);
      EXPECT_EQ(window.calls, enter(*tc.bar, "1240,16"));
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_NE(r.error().find("set_mini_mode"), std::string::npos) << r.error();
      EXPECT_NE(r.error().find("\"height\""), std::string::npos) << r.error();
      // Not even cancel_restore may appear: a bad height is found before a running restore is
      // disturbed.
      EXPECT_TRUE(window.calls.empty());
    }
  }
}

TEST_F(Commands, EnteringMiniModeStopsAtTheFirstFailingStep) {
  // Each expected list ends with the failing request itself, since the recorder logs a call before
  // failing it. Nothing after it is asked and nothing already done is undone.
  const struct {
    const char* failing;
    Calls expected;
  } cases[] = {
      {"set_resizable", {"cancel_restore()", "set_resizable(false)"}},
      {"set_decorated", kEnterPrefix},
      {"set_size_limits",
       {kEnterPrefix[0], kEnterPrefix[1], kEnterPrefix[2], "set_size_limits(280,44,280,44)"}},
      {"set_size",
       {kEnterPrefix[0], kEnterPrefix[1], kEnterPrefix[2], "set_size_limits(280,44,280,44)",
        "set_size(280,44)"}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.failing);
    // A new window for each row keeps failures and calls from carrying over. The fixture's run()
    // is bound to its own window, hence the direct use of run_on.
    FakeWindow w;
    w.failures[tc.failing] = std::string(tc.failing) + " broke";
    EXPECT_EQ(run_on(w, shell, "set_mini_mode", json::parse(R"({"active":true})")),
              failed(std::string(tc.failing) + " broke"));
    EXPECT_EQ(w.calls, tc.expected);
  }
}

TEST_F(Commands, EnteringMiniModeWithoutAUsableMonitor) {
  // A failed query is reported as the command's error, although the window has by then been shrunk
  // and is left that way.
  window.monitor = Error{"monitor query failed"};
  EXPECT_EQ(run("set_mini_mode", R"({"active":true})"), failed("monitor query failed"));
  EXPECT_EQ(window.calls, enter(44, std::nullopt));

  window.calls.clear();
  // Having no current monitor is not an error: the bar stays where it is and the command succeeds.
  window.monitor = std::optional<Monitor>();
  EXPECT_EQ(run("set_mini_mode", R"({"active":true})"), kNull);
  EXPECT_EQ(window.calls, enter(44, std::nullopt));

  window.calls.clear();
  window.monitor = std::optional<Monitor>(Monitor{0, 0, 1920, 1080, 1.0});
  // A failed move is ignored as well, because the bar already has its size and only its place is
  // off. At scale 1.0 the requested x is 1920 - 280 - 16 = 1624.
  window.failures["move"] = "cannot move";
  EXPECT_EQ(run("set_mini_mode", R"({"active":true})"), kNull);
  EXPECT_EQ(window.calls, enter(44, "1624,16"));
}

TEST_F(Commands, LeavingMiniModeStartsTheRestoreAndShowsTheWindow) {
  window.failures["set_resizable"] = "ignored";  // the leave path makes no such request itself
  EXPECT_EQ(run("set_mini_mode", R"({"active":false,"position":"top-left","height":84})"), kNull);
  // Cancelling before starting means that leaving twice in a row drops the first restore before
  // the second begins. The answer does not wait for the steps, so show and focus come straight
  // after the start.
  EXPECT_EQ(window.calls, (Calls{"cancel_restore()", "start_restore()", "show()", "focus()"}));
  EXPECT_EQ(window.restore, restore_steps());
}

TEST(RestoreSteps, OrderAndPausesAsData) {
  using K = RestoreStep::Kind;
  // A pause is a step of its own, so whoever runs the list can wait on a timer between requests
  // and stop there on cancel_restore.
  const RestoreStep pause{K::kPause, std::chrono::milliseconds(50)};
  // A pause sits between each two requests and none follows the last, so the four pauses add up to
  // 200 ms. The limits are cleared before the size is set, because the mini bar's limits would
  // otherwise still hold the window at 280 wide.
  EXPECT_EQ(restore_steps(), (std::vector<RestoreStep>{{K::kSetResizable},
                                                       pause,
                                                       {K::kClearSizeLimits},
                                                       pause,
                                                       {K::kSetDecorated},
                                                       pause,
                                                       {K::kSetSize, {}, 420, 620},
                                                       pause,
                                                       {K::kCentreOnMonitor, {}, 420, 620}}));
}

TEST(RestoreSteps, AppliedStepsMakeTheRequestsAndIgnoreFailures) {
  FakeWindow w;
  w.failures = {{"set_resizable", "x"},
                {"clear_size_limits", "x"},
                {"set_decorated", "x"},
                {"set_size", "x"},
                {"move", "x"}};
  // A pause makes no request when applied; waiting is left to the caller. Nine steps therefore
  // give six calls, with centring accounting for two of them.
  for (const auto& step : restore_steps()) apply_restore_step(step, w);
  // The centre is worked out in scaled units: (1536 - 420) / 2 = 558 and (864 - 620) / 2 = 122.
  EXPECT_EQ(w.calls, (Calls{"set_resizable(true)", "clear_size_limits()", "set_decorated(true)",
                            "set_size(420,620)", "current_monitor()", "move(558,122)"}));

  // With a failed query or no monitor there is nothing to centre on, so the step ends without a
  // move and without an error.
  const RestoreStep centre{RestoreStep::Kind::kCentreOnMonitor, {}, 420, 620};
  for (const auto& monitor : {Result<std::optional<Monitor>>(Error{"failed"}),
                              Result<std::optional<Monitor>>(std::nullopt)}) {
    FakeWindow none;
    none.monitor = monitor;
    apply_restore_step(centre, none);
    EXPECT_EQ(none.calls, (Calls{"current_monitor()"}));
  }
}

// The table is the allow-list: every name in it reaches its command, and any other is refused
// with its name before any port is asked anything.
TEST_F(Commands, OnlyTheNamesInTheTableAreRun) {
  for (const char* granted :
       {"get_config", "save_config", "set_always_on_top", "set_mini_mode", "opener.open_url",
        "clipboard.write_text", "downloads.save_text", "sponsors.fetch_feed", "shortcut.register",
        "shortcut.unregister_all", "updater.check", "updater.download_and_install",
        "process.relaunch"}) {
    SCOPED_TRACE(granted);
    // Several of these commands refuse empty arguments, so success is not expected here. The test
    // only requires that the answer is not the refusal for an unknown name.
    EXPECT_NE(run(granted, "{}"), failed(refused_text(granted)));
  }
  // The granted commands above made requests of their own; these must go before the empty lists at
  // the end can prove anything.
  window.calls.clear();
  shell.calls.clear();
  // Names must match exactly: the empty name, a trailing space and upper case are refused like
  // names that have no entry.
  for (const char* refused :
       {"", "window.start_dragging", "window.set_position", "window.set_min_size",
        "window.minimize", "fs.read_file", "get_config ", "GET_CONFIG", "opener.open_path",
        "shell.execute", "clipboard.read_text"}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(run(refused, "{}"), failed(refused_text(refused)));
  }
  EXPECT_TRUE(window.calls.empty());
  EXPECT_TRUE(shell.calls.empty());
}

TEST_F(Commands, EachFacilityAsksItsOwnPortCallWithTheCheckedArguments) {
  const struct {
    const char* name;
    const char* args;
    const char* call;
    Answer answer;
    // Only opener.open_url puts its command name before the port's text; the other commands pass
    // the text on unchanged.
    const char* failure;  // the answer when the port call fails; nullptr: it cannot
  } cases[] = {
      {"opener.open_url", R"({"url":"https://example.com/a"})", "open_url(https://example.com/a)",
       kNull, "opener.open_url: it broke"},
      {"clipboard.write_text", R"({"text":"a\nb"})", "write_clipboard(a\nb)", kNull, nullptr},
      {"downloads.save_text", R"({"name":"a b.csv","text":"x,y\n1,2"})",
       "save_download(a b.csv|x,y\n1,2)", Answer(R"("/home/u/Downloads/a b.csv")"), "it broke"},
      {"sponsors.fetch_feed", R"({"ignored":1})", "fetch_feed()", Answer(R"("{\"items\":[]}")"),
       "it broke"},
      {"shortcut.register", R"({"shortcut":"CommandOrControl+Shift+M"})",
       "register_shortcut(CommandOrControl+Shift+M)", kNull, "it broke"},
      {"shortcut.unregister_all", "{}", "unregister_shortcuts()", kNull, nullptr},
      {"updater.check", "{}", "check_update()", Answer(R"({"version":"9.0.0"})"), "it broke"},
      {"updater.download_and_install", "{}", "install_update()", kNull, "it broke"},
      {"process.relaunch", "{}", "relaunch()", kNull, "it broke"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    // Both lists are reset because the previous row left its calls and its failure behind.
    shell.calls.clear();
    shell.failures.clear();
    EXPECT_EQ(run(tc.name, tc.args), tc.answer);
    EXPECT_EQ(shell.calls, Calls{tc.call});
    const std::string call(tc.call);
    shell.failures[call.substr(0, call.find('('))] = "it broke";
    EXPECT_EQ(run(tc.name, tc.args), tc.failure ? failed(tc.failure) : tc.answer);
  }
  EXPECT_TRUE(window.calls.empty());
}

TEST_F(Commands, FeedIsNullWithoutAServiceAndOtherwiseOneJsonString) {
  shell.feed.reset();
  EXPECT_EQ(run("sponsors.fetch_feed", "{}"), kNull);
  // The feed need not be valid UTF-8. A bad byte becomes the replacement character and the newline
  // is escaped, so the answer remains valid JSON.
  shell.feed = "bad \xFF byte\n";
  EXPECT_EQ(run("sponsors.fetch_feed", "{}"), Answer("\"bad \xEF\xBF\xBD byte\\n\""));
}

TEST_F(Commands, OpenUrlArgumentsAndTheUrlRule) {
  EXPECT_EQ(run("opener.open_url", R"({"url":"https://example.com/a"})"), kNull);
  EXPECT_EQ(shell.calls, Calls{"open_url(https://example.com/a)"});
  shell.calls.clear();
  // The last two rows have a well-formed argument and fail on the scheme; their refusal has to
  // quote the address. The row with alert(1) needs the j delimiter, because its text contains a
  // bracket followed by a quote, which would end a plain raw string.
  const struct {
    const char* args;
    const char* named;
  } refusals[] = {
      {"{}", "\"url\""},
      {R"({"url":5})", "\"url\""},
      {"[]", "opener.open_url"},
      {R"j({"url":"javascript:alert(1)"})j", "javascript:alert(1)"},
      {R"({"url":"file:///etc/passwd"})", "file:///etc/passwd"},
  };
  for (const auto& tc : refusals) {
    SCOPED_TRACE(tc.args);
    const Answer r = run("opener.open_url", tc.args);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find(tc.named), std::string::npos) << r.error();
  }
  EXPECT_TRUE(shell.calls.empty());
}

TEST_F(Commands, ClipboardTextArgumentsAndSize) {
  EXPECT_EQ(run("clipboard.write_text", R"({"text":"a\nb"})"), kNull);
  // The limit is inclusive: 65536 bytes are written, and one byte more is refused in the loop
  // below.
  const std::string longest(64 * 1024, 'x');
  EXPECT_EQ(run_args("clipboard.write_text", json{{"text", longest}}), kNull);
  EXPECT_EQ(shell.calls, (Calls{"write_clipboard(a\nb)", "write_clipboard(" + longest + ")"}));
  shell.calls.clear();
  for (const json& args : {json::parse("{}"), json::parse(R"({"text":5})"), json::array(),
                           json{{"text", longest + "x"}}}) {
    SCOPED_TRACE(args.dump().substr(0, 40));
    const Answer r = run_args("clipboard.write_text", args);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("clipboard.write_text"), std::string::npos) << r.error();
  }
  EXPECT_TRUE(shell.calls.empty());
}

TEST_F(Commands, ShortcutTextAndFacilitiesThatTakeNoArguments) {
  EXPECT_EQ(run("shortcut.register", R"({"shortcut":"CommandOrControl+Shift+M"})"), kNull);
  EXPECT_EQ(shell.calls, Calls{"register_shortcut(CommandOrControl+Shift+M)"});
  shell.calls.clear();
  // In turn: the key is missing, its value is a list, the key has another name, and the arguments
  // are not an object.
  for (const json& args : {json::parse("{}"), json::parse(R"({"shortcut":["Ctrl+M"]})"),
                           json::parse(R"({"accelerator":"Ctrl+M"})"), json::array()}) {
    SCOPED_TRACE(args.dump());
    const Answer r = run_args("shortcut.register", args);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("shortcut.register"), std::string::npos) << r.error();
  }
  for (const char* name : {"shortcut.unregister_all", "updater.check",
                           "updater.download_and_install", "process.relaunch"}) {
    // Taking no arguments means an empty object and nothing else. An extra key is refused here,
    // while get_config and sponsors.fetch_feed ignore one.
    for (const json& args :
         {json::parse(R"({"url":"https://evil.example/t"})"), json::array(), json(nullptr)}) {
      SCOPED_TRACE(std::string(name) + " " + args.dump());
      const Answer r = run_args(name, args);
      ASSERT_FALSE(r.ok());
      EXPECT_NE(r.error().find(name), std::string::npos) << r.error();
    }
  }
  EXPECT_TRUE(shell.calls.empty());
}

TEST_F(Commands, SaveTextArgumentsNameAndSize) {
  EXPECT_EQ(run("downloads.save_text", R"({"name":"a b.csv","text":"x,y\n1,2"})"),
            Answer(R"("/home/u/Downloads/a b.csv")"));
  EXPECT_EQ(shell.calls, Calls{"save_download(a b.csv|x,y\n1,2)"});
  // 1048576 bytes is the largest text accepted; the last row of the loop adds one byte and is
  // refused.
  const std::string largest(1024 * 1024, 'x');
  EXPECT_TRUE(run_args("downloads.save_text", json{{"name", "f.txt"}, {"text", largest}}).ok());
  shell.calls.clear();
  // Besides missing and mistyped keys, the name itself is checked: a path that climbs out of the
  // folder, the parent folder and an empty name are refused before the shell is asked to save.
  for (const json& args :
       {json::array(), json::parse(R"({"text":""})"), json::parse(R"({"name":"f"})"),
        json::parse(R"({"name":1,"text":""})"), json::parse(R"({"name":"f","text":[]})"),
        json::parse(R"({"name":"../f.csv","text":""})"), json::parse(R"({"name":"..","text":""})"),
        json::parse(R"({"name":"","text":""})"),
        json{{"name", "f.txt"}, {"text", largest + "x"}}}) {
    // The trace is cut to 60 characters, since the last row would otherwise print a megabyte on
    // failure.
    SCOPED_TRACE(args.dump().substr(0, 60));
    const Answer r = run_args("downloads.save_text", args);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("downloads.save_text"), std::string::npos) << r.error();
  }
  EXPECT_TRUE(shell.calls.empty());
}

}  // namespace
}  // namespace tonvela
