#pragma once
// The mark that the module's load-time initialisation has finished.
//
// The module's initialiser (harmel/pkg/plugin/cbridge) sets it once every library's tables and
// registries exist and the product has registered its classes. Every export and every binding
// entry that a host-facing object calls waits for it before its body runs.

namespace harmel::plugin {

// Blocks until MarkModuleInitComplete has run; returns at once afterwards. [any-thread]
void WaitForModuleInit() noexcept;

// Sets the mark and wakes every waiter. Called once by the module's initialiser.
void MarkModuleInitComplete() noexcept;

// True once the mark is set.
bool ModuleInitComplete() noexcept;

}  // namespace harmel::plugin
