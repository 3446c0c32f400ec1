// SPDX-License-Identifier: MIT
#pragma once

// GoogleTest 1.12 builds its Notification (with which a thread it starts
// waits for the go-ahead) on std::mutex and std::condition_variable, which
// GCC 12's MinGW-w64 lacks in its win32 thread model, the one the Windows
// build uses. GTEST_HAS_NOTIFICATION_ lets another take its place: this one,
// on a Windows event. Put in front of every file of GoogleTest and of the
// tests (-include).

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing::internal {

class Notification {
 public:
  Notification() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Notification() { CloseHandle(event_); }
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Notify() { SetEvent(event_); }
  void WaitForNotification() { WaitForSingleObject(event_, INFINITE); }

 private:
  HANDLE event_;
};

}  // namespace testing::internal
