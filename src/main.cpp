// Tonvela host: the main window with the compiled-in page, its command bridge, the tray and
// the shell facilities (global shortcuts, updater, relaunch). The process runs until the tray's
// Quit, or until the page asks for a relaunch. One process per user session: a second start
// hands over to the running one, which presents its window.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bridge.h"
#include "config.h"
#include "downloads.h"
#include "executable_file.h"
#include "gl_renderer.h"
#include "main_window.h"
#include "manifest.h"
#include "page_scheme.h"
#include "process_list.h"
#include "process_tuning.h"
#include "shell.h"
#include "shortcuts.h"
#include "tray.h"
#include "updater.h"
#include "web_rendering.h"

namespace {

int fatal(const std::string& text) {
  std::fprintf(stderr, "tonvela: cannot start: %s\n", text.c_str());
  return 1;
}

// The name the window and the desktop entry are matched by, and the folder of the web view's
// data, whatever name the binary was started under.
constexpr const char* kProgramName = "tonvela";

#ifdef TONVELA_AUTOMATION
// WebDriver sessions drive the one main view; the program never opens a second one.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer main) {
  return static_cast<tonvela::gtk::MainWindow*>(main)->view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer main) {
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(std::string(tonvela::kVersion).c_str(), "%u.%u.%u", &major, &minor, &micro);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(tonvela::kProductName).c_str());
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), main);
}
#endif

// The program's folder under `base`: named after the program, not after the binary's file name,
// so a renamed or linked binary finds the same history and caches.
std::string program_folder(const char* base) {
  g_autofree char* folder = g_build_filename(base, kProgramName, nullptr);
  return folder;
}

// The web view's storage (history, caches) in the program's fixed folders.
WebKitWebContext* new_web_context() {
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", program_folder(g_get_user_data_dir()).c_str(), "base-cache-directory",
      program_folder(g_get_user_cache_dir()).c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  return context;
}

// What the one running process holds, built at its first activation.
struct Program {
  // Started with the process.
  tonvela::gtk::GlRendererProbe gl_probe;
  // Decided before the toolkit starts, from the probe or the last start's answer; the window
  // follows it.
  tonvela::WebRendering rendering = tonvela::WebRendering::kUnaccelerated;
  bool automation = false;
  std::unique_ptr<tonvela::gtk::MainWindow> main_window;
  std::unique_ptr<tonvela::gtk::GlobalShortcuts> shortcuts;
  tonvela::gtk::Updater updater;
  std::unique_ptr<tonvela::gtk::Shell> shell;
  std::unique_ptr<tonvela::gtk::BridgeTargets> bridge;
  std::unique_ptr<tonvela::gtk::Tray> tray;
  // The session bus, and the arguments the program was started with, for a relaunch.
  GDBusConnection* bus = nullptr;
  std::vector<std::string> start_args;
  int status = 0;
};

// How the page is drawn follows the OpenGL renderer, and asking the driver takes this machine
// some 70 ms of a start. So a start takes the answer the last one found, as long as what picks
// the driver is unchanged, and the probe confirms or corrects it for the next start while this
// one goes on. Only a start without a usable answer waits for the probe.
void choose_rendering(Program& program) {
  const std::string memo_folder = program_folder(g_get_user_cache_dir());
  const std::string steering = tonvela::gtk::current_gl_steering();
  const tonvela::Result<tonvela::RendererMemo> memo = tonvela::gtk::load_renderer_memo(memo_folder);
  if (memo && memo->steering == steering) {
    program.rendering = tonvela::choose_web_rendering(memo->renderer);
    program.gl_probe.when_answered([=](const std::optional<std::string>& renderer) {
      if (renderer != memo->renderer) {
        tonvela::gtk::save_renderer_memo(memo_folder, {steering, renderer});
      }
    });
    return;
  }
  const std::optional<std::string>& renderer = program.gl_probe.renderer();
  program.rendering = tonvela::choose_web_rendering(renderer);
  if (program.gl_probe.answered()) {
    tonvela::gtk::save_renderer_memo(memo_folder, {steering, renderer});
  }
}

// How long the end of a run or a relaunch waits for the session bus at most: one that does not
// answer must not hold the program (and what it still holds) for good.
constexpr int kBusWaitMs = 2000;

// Sends what is left to send on the bus, waiting kBusWaitMs at most.
void flush_bus(GDBusConnection* bus) {
  auto flushed = std::make_shared<std::promise<void>>();
  std::future<void> done = flushed->get_future();
  g_object_ref(bus);
  // A flush that never ends keeps its thread, which goes with the process.
  std::thread([bus, flushed] {
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    flushed->set_value();
  }).detach();
  done.wait_for(std::chrono::milliseconds(kBusWaitMs));
}

void call_bus(GDBusConnection* bus, const char* method, GVariant* args) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method, args,
      nullptr, G_DBUS_CALL_FLAGS_NONE, kBusWaitMs, nullptr, nullptr);
  if (reply) g_variant_unref(reply);
}

// Starts the program's file again in this process, with the arguments it was started with.
// Replacing the process image rather than spawning a child keeps the process id and parent
// (a launcher or terminal waiting on it keeps waiting) and cannot race the single-instance
// check: this process has given up its bus name and tray icon before the new one looks for a
// running instance. A relaunch that works never answers; one that fails leaves this program
// running as it was, apart from the page's capture, and answers why.
tonvela::Status relaunch(Program& program) {
  const std::string& file = tonvela::running_executable();
  if (file.empty()) return tonvela::Error{"the running program's file cannot be found"};
  const std::string cannot = "cannot start " + file + " again: ";
  // Checked before anything is given up, so that the usual failures leave the run untouched.
  if (tonvela::Status startable = tonvela::can_start(file); !startable) {
    return tonvela::Error{cannot + startable.error()};
  }
  // The microphone ends before anything below may wait on the bus; exec ends the page's
  // process, and its capture, in any case.
  program.main_window->end_capture(0);
  // The tray's icon and its file go; exec would leave the file behind.
  program.tray.reset();
  const std::string name(tonvela::kIdentifier);
  // The name goes with the connection at exec, but the bus may notice only after the new
  // process has asked for it; giving it up first leaves no doubt.
  if (program.bus) call_bus(program.bus, "ReleaseName", g_variant_new("(s)", name.c_str()));
  tonvela::gtk::untune_process();  // the new run decides them afresh
  std::vector<char*> argv;
  for (const std::string& arg : program.start_args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(file.c_str(), argv.data());
  const int error = errno;

  // Still this program: it takes back what it gave up and goes on.
  tonvela::gtk::tune_process(program.rendering);
  constexpr guint32 kDoNotQueue = 4;
  if (program.bus) {
    call_bus(program.bus, "RequestName", g_variant_new("(su)", name.c_str(), kDoNotQueue));
  }
  try {
    program.tray = std::make_unique<tonvela::gtk::Tray>(*program.main_window);
  } catch (const std::exception&) {
    // The window stays reachable from the task list without it.
  }
  return tonvela::Error{cannot + tonvela::system_error_text(error)};
}

// Before GApplication's own end, which flushes the bus without a time-out: the view goes first,
// and the page's capture with it, so that nothing that may wait holds the microphone.
void on_shutdown(GApplication*, gpointer data) {
  auto& program = *static_cast<Program*>(data);
  if (program.main_window) {
    program.main_window->end_capture(kBusWaitMs);
    program.main_window->close_view();
  }
  program.tray.reset();
  program.shortcuts.reset();
}

// Builds the window, bridge and tray. Throws on a start-up failure.
void build(Program& program, GtkApplication* app) {
  WebKitWebContext* context = new_web_context();
  tonvela::gtk::register_page_scheme(context);
#ifdef TONVELA_AUTOMATION
  webkit_web_context_set_automation_allowed(context, TRUE);
#endif
  program.main_window =
      std::make_unique<tonvela::gtk::MainWindow>(context, program.rendering, program.automation);
  tonvela::gtk::MainWindow& main_window = *program.main_window;
  tonvela::gtk::install_download_policy(context, main_window.view());
  g_object_unref(context);  // the view holds it
#ifdef TONVELA_AUTOMATION
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &main_window);
#endif
  GdkPixbuf* icon = tonvela::gtk::load_app_icon();
  gtk_window_set_default_icon(icon);
  g_object_unref(icon);
  program.shortcuts = std::make_unique<tonvela::gtk::GlobalShortcuts>(main_window.view());
  program.shell = std::make_unique<tonvela::gtk::Shell>(
      main_window, *program.shortcuts, program.updater, [&program] { return relaunch(program); });
  program.bridge.reset(
      new tonvela::gtk::BridgeTargets{.main = main_window, .shell = *program.shell});
  if (!tonvela::gtk::install_bridge(*program.bridge)) {
    throw std::runtime_error("cannot register the page's command bridge");
  }
  main_window.load_page();

  const tonvela::UserConfig saved = tonvela::load_config();
  main_window.restore_saved_corner(saved.window_x, saved.window_y);
  program.tray = std::make_unique<tonvela::gtk::Tray>(main_window);
  // Also keeps the application running while the window is hidden: it is never destroyed.
  gtk_application_add_window(app, main_window.window());
  main_window.show_initially();
  // The session ending (logout, shutdown, a closed terminal) ends the program like Quit, so the
  // tray icon and its image file go away too.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    g_unix_signal_add(signal, tonvela::gtk::quit_program, nullptr);
  }
}

// The first activation starts the program; each later one is another start of the program
// handed over by its process, which asks the running one to come forward: the window is shown
// where it was, in the layout it has (the mini bar stays the mini bar), and focused.
void on_activate(GApplication* app, gpointer data) {
  auto& program = *static_cast<Program*>(data);
  if (program.main_window) {
    program.main_window->show();
    program.main_window->focus();
    return;
  }
  try {
    build(program, GTK_APPLICATION(app));
  } catch (const std::exception& failure) {
    program.status = fatal(failure.what());
    g_application_quit(app);
  }
}

// The web view draws the bundled colour icons through code that reads decimal numbers by the
// process's number format: under a language that writes a decimal comma (Spanish) they came
// out as grey shapes. Numbers are therefore read the C way, in this process and in the web
// view's processes, which inherit the environment; every other part of the locale (texts,
// dates, the page's language) stays the user's.
void keep_numbers_plain() {
  if (const char* all = g_getenv("LC_ALL"); all && *all) {
    // LC_ALL would override LC_NUMERIC: each category takes its value instead.
    const std::string value = all;
    for (const char* category :
         {"LC_CTYPE", "LC_COLLATE", "LC_MESSAGES", "LC_MONETARY", "LC_TIME", "LC_PAPER", "LC_NAME",
          "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"}) {
      g_setenv(category, value.c_str(), TRUE);
    }
    g_unsetenv("LC_ALL");
  }
  g_setenv("LC_NUMERIC", "C", TRUE);
}

void reap(GPid pid, gint, gpointer) { g_spawn_close_pid(pid); }

// The web view's helper processes of the run before a relaunch are children of this process
// too. They end once they see that run gone; without a wait for each they would stay behind
// as zombies for as long as this run lasts.
void adopt_children_of_earlier_run() {
  const pid_t self = getpid();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    // Any process may end while the list is read: its file then reads as an error, which must
    // skip it and not end this start.
    if (tonvela::parent_of(name) == self) {
      g_child_watch_add(static_cast<GPid>(std::stol(name)), reap, nullptr);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything can replace the file (an update), and before the toolkit takes its own
  // options out of the arguments: a relaunch repeats the start exactly.
  tonvela::running_executable();
  adopt_children_of_earlier_run();
  // After the adoption, which would otherwise reap the renderer probe's child too.
  Program program;
  program.start_args.assign(argv, argv + argc);
#ifdef TONVELA_AUTOMATION
  // WebKitWebDriver starts the program with this argument; the shipped build has none.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) program.automation = true;
  }
#endif

  // The window's class (WM_CLASS) is the program's name, as the desktop entry expects.
  g_set_prgname(kProgramName);
  choose_rendering(program);
  tonvela::gtk::tune_process(program.rendering);
  keep_numbers_plain();
  // Wayland forbids placing windows; XWayland allows it.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(&argc, &argv)) return fatal("no X11 display could be opened");
  gdk_set_program_class(kProgramName);  // after the start-up, which sets its own
  g_set_application_name(std::string(tonvela::kProductName).c_str());

  // Held past the tray's end so that what the tray last sent (the answer to the Quit click,
  // the item's removal) can be flushed: the last reference going away would drop it.
  program.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);

  // A second process would hold the microphone twice and overwrite the first one's settings
  // and history, so a later start only activates the running one and ends with 0. Without a
  // session bus no running process can be found, and this one runs on its own.
  GtkApplication* app =
      gtk_application_new(std::string(tonvela::kIdentifier).c_str(), G_APPLICATION_DEFAULT_FLAGS);
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), &program);
  g_signal_connect(app, "shutdown", G_CALLBACK(on_shutdown), &program);
  // The program takes no arguments of its own; what a launcher passes is not the
  // application's to parse.
  char* name_only[] = {argv[0], nullptr};
  const int run_status = g_application_run(G_APPLICATION(app), 1, name_only);
  program.tray.reset();
  program.shortcuts.reset();
  program.main_window.reset();
  g_object_unref(app);

  if (program.bus) {
    flush_bus(program.bus);
    g_object_unref(program.bus);
  }
  return program.status != 0 ? program.status : run_status;
}
