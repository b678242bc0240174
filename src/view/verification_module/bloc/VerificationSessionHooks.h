#pragma once

// How the session and connectivity watches reach the verification station: the save of its
// edited case (an auto-save, awaited) and its sign-out through the home's state holder.
namespace VerificationSessionHooks {
// Registers both hooks for ModuleName::verification; they find the state holders in the current
// root composition when they run.
void install();
} // namespace VerificationSessionHooks
