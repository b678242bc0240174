#pragma once

// A grid of cassettes (blocks) with a search box and a count: page 4 of the embedding home, where
// a tile opens its cassette, or a page of its own from the embedding screen's chips, for reading.

#include "data/models/CassetteDetailsModel.h"

#include <QList>
#include <QWidget>
#include <functional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;
class BarcodeKeyboardListener;

class BlockScanned : public QWidget {
    Q_OBJECT
public:
    static inline const QString kEmpty = QStringLiteral("No Cassettes Found.");

    BlockScanned(QList<CassetteDetailsModel> cassettes, const QString& title, bool insideHome,
                 std::function<void()> backAction, QWidget* parent = nullptr);

    // The list the page is given; shown from the next change of the filter on.
    void setCassettes(QList<CassetteDetailsModel> cassettes) { m_given = std::move(cassettes); }

private:
    void filter(const QString& text);
    void showList();
    void renderLoaded();
    void onScanned(const QString& code);

    QList<CassetteDetailsModel> m_given;
    QList<CassetteDetailsModel> m_shown;
    bool m_insideHome = false;
    std::function<void()> m_backAction;
    QStackedWidget* m_body = nullptr;
    QLabel* m_count = nullptr;
    QLineEdit* m_search = nullptr;
    QToolButton* m_searchButton = nullptr;
    QWidget* m_grid = nullptr;
    QGridLayout* m_gridLayout = nullptr;
    QLabel* m_emptyText = nullptr;
    BarcodeKeyboardListener* m_listener = nullptr;
};
