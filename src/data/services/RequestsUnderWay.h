#pragma once

namespace Network {

// Requests sent through sendOnce whose replies have not finished yet.
int requestsUnderWay();

} // namespace Network
