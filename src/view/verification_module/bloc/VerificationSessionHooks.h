#pragma once

// How the session and connectivity watches reach the verification station: the save of its
// edited case (an auto-save, awaited), whether the case still holds unsaved edits, and its
// sign-out through the home's state holder.
namespace VerificationSessionHooks {
// Registers the hooks for ModuleName::verification; the save and the sign-out find the state
// holders in the current root composition when they run.
void install();
} // namespace VerificationSessionHooks
