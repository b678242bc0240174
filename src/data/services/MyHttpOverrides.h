#pragma once

struct AppConfig;

// Sets up the process-wide TLS defaults every HTTP client uses: normal certificate validation,
// plus the extra CA certificates the settings file names (a laboratory's own CA, the test CA).
namespace MyHttpOverrides {
bool install(const AppConfig& config);
}
