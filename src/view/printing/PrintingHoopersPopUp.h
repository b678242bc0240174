#pragma once

#include "view/printing/PrintPopupFrame.h"
#include "view/printing/bloc/MagazineSelection.h"

#include <QList>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QWidget;

// The grossing station's cassette print popup with magazines: the jar's cassettes as cards, each
// with its box, its label and its "Magazine ID" field, a shared "Magazine ID" field for all (list
// mode), and Print, which hands the cassettes and their magazines to the grossing form.
class PrintingHoopersPopUp : public PrintPopupFrame {
    Q_OBJECT
public:
    using Config = MagazineSelection::Config;

    PrintingHoopersPopUp(QWidget* window, Config config, PrintingBloc& bloc, PrintStations& stations);

    static PrintingHoopersPopUp* open(QWidget* anyWidget, Config config);

    const MagazineSelection& selection() const { return m_selection; }

protected:
    void render() override;
    void print(std::function<bool()> stillShown) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Card {
        int index = -1; // position in the printing state's cassette list
        QWidget* frame = nullptr;
        QCheckBox* check = nullptr;
        TappableText* text = nullptr;
        QLineEdit* magazine = nullptr;
    };
    void syncCards();
    void layOutCards();

    MagazineSelection m_selection;
    QLabel* m_siteName = nullptr;
    QLineEdit* m_commonField = nullptr;
    QCheckBox* m_selectAllCheck = nullptr;
    TappableText* m_selectAllText = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_cardsHost = nullptr;
    QGridLayout* m_grid = nullptr;
    QList<Card> m_cards;
    int m_columns = 0;
    int m_listCap = 300;
    bool m_firstFrameDone = false;
};
