#pragma once

// "Select a Cassette": the cassettes a scanned label matched, grouped by jar, with a search box
// that the scanner also fills (a scan never picks). Picking applies the checks a scan of that
// one cassette gets: already open (from the embedding screen), previous stage, already embedded;
// from the home it opens the cassette, from the embedding screen it saves the open one first.

#include "view/embedding_module/embedding_home/bloc/EmbeddingDialogs.h"
#include "view/widgets/KeyedRoute.h"

#include <QList>

class BarcodeKeyboardListener;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

class EmbeddingCassetteDetailsPopUp : public KeyedRoute {
    Q_OBJECT
public:
    static inline const QString kAlreadyOpened = QStringLiteral("Scanned Cassette Is Already Opened.");
    static inline const QString kNoCassette = QStringLiteral("No Cassette Found.");

    EmbeddingCassetteDetailsPopUp(QWidget* window, CassettePickerRequest request);
    ~EmbeddingCassetteDetailsPopUp() override;

    // Opens the picker over `window` and returns at once.
    static void open(QWidget* window, CassettePickerRequest request);

    // The tiles on show, in focus order.
    QList<QPushButton*> tiles() const { return m_tiles; }

protected:
    bool handleKey(QKeyEvent* event) override;
    void focusMovedToNothing() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyFilter(const QString& filter);
    void rebuild();
    void pick(CassetteDetailsModel cassette);
    void onScanned(const QString& code);
    void highlight(QPushButton* tile);

    CassettePickerRequest m_request;
    QList<CassetteDetailsModel> m_shown;
    QLabel* m_title = nullptr;
    QLineEdit* m_search = nullptr;
    QToolButton* m_searchButton = nullptr;
    QPushButton* m_close = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listColumn = nullptr;
    QLabel* m_empty = nullptr;
    QList<QPushButton*> m_tiles;
    BarcodeKeyboardListener* m_listener = nullptr;
};
