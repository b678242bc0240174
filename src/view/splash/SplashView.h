#pragma once

#include <QCoroTask>
#include <QWidget>

// The welcome page of every run: forgets the user an earlier run left signed in, waits three
// seconds and replaces every route with the sign-in screen.
class SplashView : public QWidget {
    Q_OBJECT
public:
    explicit SplashView(QWidget* parent = nullptr);

    static constexpr int kWaitMs = 3000;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> initData();
    QCoro::Task<> run();
    bool m_started = false;
};
