#pragma once

#include "utils/Connectivity.h"

#include <QCoroTask>

namespace test {

// A connection that is always there, so that no request waits for the network check.
class AlwaysOnline final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

} // namespace test
