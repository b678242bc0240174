// Helpers for the widget tests join this library; this file gives it a first object file, so the
// precompiled header the ui tests reuse is built.
namespace test {
}
