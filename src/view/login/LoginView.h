#pragma once

#include "view/login/bloc/LoginBlocEvents.h"

#include <QWidget>

class BarcodeServices;
class LoginBloc;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The sign-in screen: a badge scan, or a login id that continues in the system browser. Once the
// workstation's configuration is loaded it replaces itself with the saved station's home, the
// device settings or the station selection.
class LoginView : public QWidget {
    Q_OBJECT
public:
    explicit LoginView(bool sessionExpired = false, QWidget* parent = nullptr);
    ~LoginView() override;

    static inline const QString kInvalidLoginId = QStringLiteral("Invalid Login-ID");
    static inline const QString kSessionExpired = QStringLiteral("Session Expired");

    // The login id is valid when it matches the pattern and holds no blank; otherwise the
    // message bar says "Invalid Login-ID".
    bool emailValidator();
    static bool isValidLoginId(const QString& loginId);

    QString message() const { return m_message; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildBranding();
    QWidget* buildForm();
    void setMessage(const QString& message);
    void refreshSignIn();
    void onEdited(const QString& text);
    void onEnter();
    void onSignIn();
    void onScan(const QString& code);
    void signIn(OnLoginEvent event);
    void onState();
    void route();
    void focusScanner();
    AccountChooser accountChooser();

    LoginBloc& m_bloc;
    BarcodeServices* m_scanner;
    QLineEdit* m_loginId = nullptr;
    QPushButton* m_signIn = nullptr;
    QWidget* m_messageBar = nullptr;
    QLabel* m_messageIcon = nullptr;
    QLabel* m_messageText = nullptr;
    QWidget* m_loginRow = nullptr;
    QWidget* m_formArea = nullptr;
    QString m_message;
    bool m_signInSent = false;
    bool m_routed = false;
};
