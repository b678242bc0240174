#pragma once

class QNetworkRequest;
class QNetworkReply;

// The back-end client's interceptor: every request, reply and failure passes through it on its
// way. It changes nothing; it is the one place to hook in tracing or extra handling.
class AppInterceptors {
public:
    virtual ~AppInterceptors() = default;
    virtual void onRequest(QNetworkRequest& request) { (void)request; }
    virtual void onResponse(QNetworkReply& reply) { (void)reply; }
    virtual void onError(QNetworkReply& reply) { (void)reply; }
};
