#pragma once

// The cassette picker: the cassettes one scan found, grouped by site, narrowed by typing or
// scanning, chosen with a tap or the keyboard. A choice applies the previous-state rule and then
// moves to the cassette (saving the one open on the case screen first when it must). A dialog
// route: the screen it was opened from stays on view behind its white veil.

#include "data/models/MicrotomyCaseModels.h"
#include "utils/widgets/OverlayDialog.h"

#include <QList>
#include <QPointer>

class BarcodeKeyboardListener;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

class MicrotomyCassetteDetailsPopUp : public OverlayDialog {
    Q_OBJECT
public:
    static inline const QString kNoCassette = QStringLiteral("No Cassette Found.");

    MicrotomyCassetteDetailsPopUp(QList<MicrotomyCassetteInfoModel> cassettes, bool isFromMicrotomyArea,
                                  QString from, bool overridePreviousStateValidation, QWidget* window);
    ~MicrotomyCassetteDetailsPopUp() override;

    QList<MicrotomyCassetteInfoModel> shown() const { return m_shown; }
    int highlightedIndex() const { return m_highlighted; }
    void handleBarcodeScan(const QString& code);
    void onTapOfCassette(const MicrotomyCassetteInfoModel& cassette);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dismissRequested() override;

private:
    void filterCassettes(const QString& text);
    void rebuild();
    void close();
    void paintTiles();

    const QList<MicrotomyCassetteInfoModel> m_cassettes;
    const bool m_isFromMicrotomyArea;
    const QString m_from;
    const bool m_override;
    QList<MicrotomyCassetteInfoModel> m_shown;
    int m_highlighted = 0;
    QLabel* m_title = nullptr;
    QLineEdit* m_search = nullptr;
    QToolButton* m_searchIcon = nullptr;
    QToolButton* m_close = nullptr;
    QWidget* m_listHost = nullptr;
    QVBoxLayout* m_listColumn = nullptr;
    QLabel* m_message = nullptr;
    QList<QPushButton*> m_tiles;
    BarcodeKeyboardListener* m_listener = nullptr;
};
