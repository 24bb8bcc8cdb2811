#pragma once

#include <functional>

// Runs `work` on the calling thread and, should it not have returned after
// `seconds`, calls `late` once on a watching thread while `work` goes on
// (`late` may end the process). Returns once `work` has returned and the
// watching thread has ended.
void RunWithDeadline(const std::function<void()>& work, double seconds, const std::function<void()>& late);
