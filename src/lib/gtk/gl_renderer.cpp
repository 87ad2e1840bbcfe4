#include "gl_renderer.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace tonvela::gtk {
namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER, without pulling in a GL header
using GetString = const unsigned char* (*)(unsigned);

bool has_extension(const char* list, const char* name) {
  if (!list) return false;
  const std::size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)); p += n) {
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  }
  return false;
}

// The display the web process renders on: Mesa's surfaceless platform where it exists (it
// picks the same device a compositor would), else the default display.
EGLDisplay open_display() {
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (has_extension(client, "EGL_MESA_platform_surfaceless")) {
    auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (get_platform_display) {
      EGLDisplay d =
          get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
      if (d != EGL_NO_DISPLAY) return d;
    }
  }
  return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

std::optional<std::string> renderer_here() {
  EGLDisplay display = open_display();
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return std::nullopt;
  std::optional<std::string> renderer;
  const EGLint config_attrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
  const EGLint context_attrs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  // Mesa's surfaceless display offers no configs; a context without one then serves.
  EGLConfig config = EGL_NO_CONFIG_KHR;
  EGLint count = 0;
  if (!eglChooseConfig(display, config_attrs, &config, 1, &count) || count < 1) {
    config = EGL_NO_CONFIG_KHR;
  }
  if (eglBindAPI(EGL_OPENGL_ES_API)) {
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attrs);
    if (context != EGL_NO_CONTEXT) {
      // A context without a surface is enough to ask for the renderer's name.
      if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        auto get_string = reinterpret_cast<GetString>(eglGetProcAddress("glGetString"));
        const unsigned char* name = get_string ? get_string(kGlRenderer) : nullptr;
        if (name) renderer = reinterpret_cast<const char*>(name);
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      }
      eglDestroyContext(display, context);
    }
  }
  eglTerminate(display);
  eglReleaseThread();
  return renderer;
}

}  // namespace

GlRendererProbe::GlRendererProbe() {
  // Asked in a child process: loading an OpenGL driver maps it (with Mesa, all of LLVM) for the
  // rest of the process's life even after the display is closed, tens of megabytes the window
  // would carry for one question. Until it calls into EGL the child touches nothing of the
  // parent's; glibc resets the allocator's and the loader's locks in a forked child.
  int fds[2];
  // Close-on-exec: a relaunch does not carry the pipe into the new run.
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return;
  }
  if (child == 0) {
    close(fds[0]);
    const std::optional<std::string> name = renderer_here();
    if (name) (void)!write(fds[1], name->data(), name->size());
    _exit(name ? 0 : 1);
  }
  close(fds[1]);
  child_ = child;
  pipe_ = fds[0];
}

GlRendererProbe::~GlRendererProbe() {
  if (watch_) g_source_remove(watch_);
  if (child_ < 0) return;
  close(pipe_);
  kill(child_, SIGKILL);
  while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

const std::optional<std::string>& GlRendererProbe::renderer() {
  if (collected_) return renderer_;
  collected_ = true;
  if (child_ < 0) return renderer_;
  std::string text;
  char buffer[256];
  // A driver that hangs must not hold up the window: give up after two seconds.
  pollfd pfd{pipe_, POLLIN, 0};
  bool timed_out = false;
  for (;;) {
    const int ready = poll(&pfd, 1, 2000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      timed_out = ready == 0;
      break;
    }
    const ssize_t n = read(pipe_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipe_);
  if (timed_out) kill(child_, SIGKILL);
  int status = 0;
  while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
  child_ = -1;
  answered_ = !timed_out && WIFEXITED(status);
  if (answered_ && WEXITSTATUS(status) == 0) renderer_ = std::move(text);
  return renderer_;
}

void GlRendererProbe::when_answered(std::function<void(const std::optional<std::string>&)> then) {
  if (collected_ || child_ < 0) {
    if (answered_) then(renderer_);
    return;
  }
  then_ = std::move(then);
  // Readable once the child has written its answer, or has ended without one; reading the rest
  // then takes no time.
  watch_ = g_unix_fd_add(
      pipe_, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
      [](int, GIOCondition, gpointer data) -> gboolean {
        auto* self = static_cast<GlRendererProbe*>(data);
        self->watch_ = 0;
        self->renderer();
        if (self->answered_) self->then_(self->renderer_);
        return G_SOURCE_REMOVE;
      },
      this);
}

namespace {

constexpr const char* kMemoFile = "gl-renderer";

}  // namespace

std::string current_gl_steering() {
  std::vector<std::string> devices;
  if (GDir* dir = g_dir_open("/dev/dri", 0, nullptr)) {
    while (const char* name = g_dir_read_name(dir)) devices.emplace_back(name);
    g_dir_close(dir);
  }
  return gl_steering([](const char* name) { return g_getenv(name); }, devices);
}

Result<RendererMemo> load_renderer_memo(const std::string& folder) {
  g_autofree char* path = g_build_filename(folder.c_str(), kMemoFile, nullptr);
  return read_renderer_memo(path);
}

void save_renderer_memo(const std::string& folder, const RendererMemo& memo) {
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return;
  g_autofree char* path = g_build_filename(folder.c_str(), kMemoFile, nullptr);
  const std::string text = format_renderer_memo(memo);
  // Written aside and renamed over the old one: a start never reads half a memo.
  (void)g_file_set_contents(path, text.data(), static_cast<gssize>(text.size()), nullptr);
}

}  // namespace tonvela::gtk
