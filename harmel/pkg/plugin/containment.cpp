/*
 * Turns a caught failure into one record on standard error: a headline, one line per stack frame
 * and an empty line. logCurrentPanic finds the type of the active exception and passes its text to
 * logPanic, along with the stack if a Panic carries one.
 */
#include "harmel/pkg/plugin/containment.hpp"

#include <execinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "support/error.hpp"

namespace harmel::plugin {

namespace {

constexpr int kMaxFrames = 64;

void writeAll(std::string_view s) noexcept {
  // write() may accept only part of the text, so the rest is sent in further rounds. A result of 0
  // or less ends the attempt silently.
  while (!s.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, s.data(), s.size());
    if (n <= 0) return;
    s.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

Panic::Panic(std::string value) noexcept : value_(std::move(value)) {
  depth_ = ::backtrace(frames_.data(), static_cast<int>(frames_.size()));
  if (depth_ < 0) depth_ = 0;
}

void logPanic(std::string_view operation, std::string_view value,
              std::span<void* const> frames) noexcept {
  std::array<void*, kMaxFrames> own{};
  if (frames.empty()) {
    const int n = ::backtrace(own.data(), kMaxFrames);
    frames = {own.data(), static_cast<std::size_t>(n > 0 ? n : 0)};
  }
  const int depth = static_cast<int>(frames.size());
  // One write for the whole record, so lines of concurrent failures do not interleave; when
  // memory is short, fall back to writing the parts directly.
  try {
    std::string line = "harmel: panic in ";
    line.append(operation).append(": ").append(value).append("\n");
    // The symbols come as a single allocation, so one free releases them all. A null result falls
    // through to the direct writes below.
    if (char** symbols = ::backtrace_symbols(frames.data(), depth)) {
      for (int i = 0; i < depth; ++i) line.append(symbols[i]).append("\n");
      std::free(symbols);
      line.append("\n");
      writeAll(line);
      return;
    }
  } catch (...) {
  }
  writeAll("harmel: panic in ");
  writeAll(operation);
  writeAll(": ");
  writeAll(value);
  writeAll("\n");
  ::backtrace_symbols_fd(frames.data(), depth, STDERR_FILENO);
  writeAll("\n");
}

void writeLog(std::string_view text) noexcept { writeAll(text); }

void logCurrentPanic(std::string_view operation) noexcept {
  try {
    // Rethrows the active exception to sort it by type, so one must be active. Panic has to be
    // caught before std::exception, its base, or its own stack would be lost.
    throw;
  } catch (const Panic& p) {
    logPanic(operation, p.what(), p.stack());
  } catch (const std::exception& e) {
    logPanic(operation, e.what());
  } catch (const support::Error& e) {
    // Message() may itself throw, and an exception leaving this noexcept function would end the
    // process.
    try {
      logPanic(operation, e.Message());
    } catch (...) {
      logPanic(operation, "error");
    }
  } catch (const char* s) {
    logPanic(operation, s != nullptr ? s : "");
  } catch (const std::string& s) {
    logPanic(operation, s);
  } catch (...) {
    logPanic(operation, "unknown failure");
  }
}

}  // namespace harmel::plugin
