// The one way work reaches the window (GUI) thread: RunOnUiThread runs fn
// there, at once when called on it and queued behind everything pending
// otherwise. It never waits, so the machine's threads never wait for the
// window thread.
#pragma once

#include <functional>

void RunOnUiThread(std::function<void()> fn);
// Always queued, as a posted window message is: fn runs after whatever the
// window thread is doing now, even when called on it.
void PostToUiThread(std::function<void()> fn);
// Whether the calling thread is the window thread (the application's).
bool OnUiThread();
