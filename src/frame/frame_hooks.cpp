/*
 * Holds the single hook table for the program and a bounded list of hook names reported missing.
 */
#include "frame/frame_hooks.h"

#include <iostream>

namespace qv {
namespace {

std::vector<std::string>& MissingCalls() {
    static std::vector<std::string> calls;
    return calls;
}

}  // namespace

FrameHooks& Hooks() {
    static FrameHooks hooks;
    return hooks;
}

void ResetFrameHooks() {
    // Assigned in place, so references handed out by Hooks() stay valid.
    Hooks() = FrameHooks{};
    MissingCalls().clear();
}

void ReportMissingHook(const char* name) {
    std::vector<std::string>& calls = MissingCalls();
    // At 1000 names the oldest goes first; repeats are kept.
    if (calls.size() >= 1000) calls.erase(calls.begin());
    calls.emplace_back(name);
    std::clog << "quintvrd: " << name << ": not available yet\n";
}

const std::vector<std::string>& MissingHookCalls() { return MissingCalls(); }

}  // namespace qv
