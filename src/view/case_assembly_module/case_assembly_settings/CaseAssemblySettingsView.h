#pragma once

// "General Settings" of the case-assembly station: the pathologists' colours (In-house and
// External) and the reading locations left out of package creation.

#include <QFrame>
#include <QPointer>
#include <functional>

class CaseAssemblySettingsBloc;
class DynamicSearchField;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;
struct AssemblyPathPayload;

// A rounded card with a label and a remove icon; black icon on light backgrounds (relative
// luminance 0.5 or more), white otherwise.
class CaseAssemblySettingsCard : public QFrame {
    Q_OBJECT
public:
    CaseAssemblySettingsCard(const QString& label, const QString& background, const QString& font,
                             std::function<void()> onRemove, std::function<void()> onTap,
                             QWidget* parent = nullptr);
    static bool darkIconOn(const QString& background);
    QPushButton* removeButton() const { return m_remove; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onTap;
    QPushButton* m_remove;
};

class CaseAssemblySettingsView : public QWidget {
    Q_OBJECT
public:
    explicit CaseAssemblySettingsView(QWidget* parent = nullptr);

private:
    void rebuild();
    void fillPathologists();
    void fillLocations();
    void choosePathologist(const QString& name);
    void chooseLocation(const QString& name);
    void editPathologist(const AssemblyPathPayload& entry);
    void askDelete(bool pathologist, std::function<void()> remove);

    CaseAssemblySettingsBloc& m_bloc;
    QString m_labOrgId;
    QLabel* m_loader;
    QWidget* m_body;
    QVBoxLayout* m_pathCards;
    QVBoxLayout* m_locationCards;
    DynamicSearchField* m_pathSearch = nullptr;
    DynamicSearchField* m_locationSearch = nullptr;
    QPushButton* m_saveButton;
    QLabel* m_saving;
};
