/*
 * Brings an update in through two steps that share `pending_`. The answer to a check first clears
 * it, then fills it only if a newer version is reported; an install refuses to begin without it
 * and works on copies while the package loads. The package reaches the executable only once its
 * signature, its signed version and its fitness for this machine have passed in turn. Both fetch
 * callbacks use `this`, so the updater must outlive a running fetch.
 */
#include "updater.h"

#include <libsoup/soup.h>

#include "executable_file.h"
#include "fetch.h"
#include "manifest.h"
#include "package_signature.h"

namespace tonvela::gtk {
namespace {

SoupSession* session() {
  // Built at the first call and then shared by checks and downloads; it is kept until the process
  // ends.
  static SoupSession* shared = [] {
    SoupSession* s = soup_session_new();
#ifdef TONVELA_UPDATE_TRUST_FILE
    // A test build trusts the certificate authority its tests make, instead of the system's.
    GTlsDatabase* trusted = g_tls_file_database_new(TONVELA_UPDATE_TRUST_FILE, nullptr);
    if (trusted) {
      soup_session_set_tls_database(s, trusted);
      g_object_unref(trusted);
    }
#endif
    return s;
  }();
  return shared;
}

std::chrono::milliseconds download_deadline() {
#ifdef TONVELA_AUTOMATION
  // The tests wait for the deadline without waiting ten minutes.
  return package_deadline(g_getenv("TONVELA_TEST_PACKAGE_DEADLINE_MS"));
#else
  return kPackageDeadline;
#endif
}

std::string platform_key() {
  return std::string(kUpdateTarget) + "-" + std::string(build_architecture());
}

}  // namespace

void Updater::check(CheckDone done) {
  // A program the package manager installed gets its new versions from there: offering an
  // update here would only lead to an install that is refused, or to a file the package
  // manager no longer knows.
  if (!updates_configured(kUpdateEndpoint, kUpdatePublicKey) ||
      installed_by_package(running_executable(), kPackageName)) {
    // The JSON text `null` means "no update" and is a success, which the page can tell from an
    // `Error`.
    done(std::string("null"));
    return;
  }
  const auto url = update_check_url(kUpdateEndpoint, kUpdateTarget, build_architecture(), kVersion);
  if (!url) {
    done(Error{url.error()});
    return;
  }
  const FetchLimits limits{.timeout = kUpdateCheckTimeout,
                           .max_bytes = kMaxUpdateAnswerBytes,
                           .follow_https_redirects = true};
  fetch(session(), *url, "the update server", limits, [this, done](Result<FetchAnswer> result) {
    // Cleared before the answer is judged, so a failed fetch, a bad status or an unreadable answer
    // leaves nothing to install.
    pending_.reset();
    if (!result) {
      done(Error{result.error()});
      return;
    }
    if (result->status == SOUP_STATUS_NO_CONTENT) {
      done(std::string("null"));
      return;
    }
    if (result->status != SOUP_STATUS_OK) {
      done(Error{"the update server answered with status " + std::to_string(result->status)});
      return;
    }
    // Two layers: an error means the answer could not be used, while a success holding an empty
    // optional means it offers no update.
    auto answer = read_update_answer(result->body, platform_key(), kVersion);
    if (!answer) {
      done(Error{answer.error()});
    } else if (answer->has_value()) {
      pending_ = std::move(**answer);
      done(update_record_json(*pending_, kVersion));
    } else {
      done(std::string("null"));
    }
  });
}

void Updater::download_and_install(InstallDone done) {
  if (installing_) {
    done(Error{"an update is being installed already"});
    return;
  }
  if (!pending_) {
    done(Error{"no update to install: the last check found none"});
    return;
  }
  const auto key = read_signing_key(kUpdatePublicKey);
  if (!key) {
    done(Error{key.error()});
    return;
  }
  const std::string& target = running_executable();
  const std::optional<FileIdentity>& started = running_executable_identity();
  if (target.empty() || !started) {
    done(Error{"the running program's file cannot be found"});
    return;
  }
  // Set only after the refusals above, which return without starting a fetch and so would never
  // clear it.
  installing_ = true;
  const FetchLimits limits{.timeout = kPackageStallTimeout,
                           .timeout_is_stall = true,
                           .deadline = download_deadline(),
                           .max_bytes = kMaxPackageBytes,
                           .follow_https_redirects = true};
  // The callback owns copies of the update, key, path and file identity: a check answered during
  // the download may reset `pending_` without changing what is verified here.
  fetch(
      session(), pending_->url, "the update package", limits,
      [this, done, update = *pending_, key = *key, target,
       started = *started](Result<FetchAnswer> result) {
        // Cleared first, so that each outcome below allows another attempt; after a failure
        // `pending_` stays set and no new check is needed.
        installing_ = false;
        if (!result) {
          done(Error{result.error()});
          return;
        }
        const std::string& package = result->body;
        if (result->status != SOUP_STATUS_OK) {
          done(Error{"the update package answered with status " + std::to_string(result->status)});
          return;
        }
        // Each test runs only if the one before passed, so `accepted` keeps the first reason for a
        // refusal.
        Status accepted = check_package_signature(package, update.signature, key);
        if (accepted) accepted = check_signed_version(update.signature, update.version, kVersion);
        if (accepted) accepted = runs_here(package, running_executable_header());
        if (!accepted) {
          done(Error{"the update is refused: " + accepted.error()});
          return;
        }
        if (Status installed = replace_executable(target, package, started); !installed) {
          done(Error{"the update cannot be installed: " + installed.error()});
          return;
        }
        // The installed update is forgotten before `done` runs, so a second install needs a new
        // check.
        pending_.reset();
        done(Status());
      });
}

}  // namespace tonvela::gtk
