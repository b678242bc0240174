#pragma once

#include "view/printing/bloc/PrintingBloc.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The cassette print popup with magazines without its widgets. The cassettes and their selection
// are the printing state's own list; the magazine entries live here, one per cassette from the
// opening on, so the i-th magazine sent always belongs to the i-th selected cassette.
class MagazineSelection {
public:
    // A cassette card's magazine entry.
    struct MagazineFieldData {
        QString text;
        bool isEnabled = false; // the cassette's selection; only enabled entries follow the shared
                                // field and take part in printing
    };

    // The popup's configuration (PrintingHoopersPopUp).
    struct Config {
        QString from = QStringLiteral("grossing");
        std::optional<CaseMaterialInfoModel> cassette;
        bool isSingleCassette = false;
        std::optional<int> cassetteIndex;
    };

    MagazineSelection(Config config, PrintingBloc& bloc, PrintStations& stations);

    const Config& config() const { return m_config; }
    bool isSingle() const { return m_config.isSingleCassette; }
    bool isLoaded() const { return m_bloc.loaded() != nullptr; }

    // Opening: every cassette not yet printed is chosen, and every cassette gets its entry.
    void getPrintingMaterial();
    // After the first frame, in single mode: the given cassette is ticked as its box would be.
    void tickGivenCassette();

    QString getHeadingText() const { return QStringLiteral("Print Cassette(s)"); }
    QString siteName() const;
    // The printing state's cassette positions that have a card: all of them in list mode; in
    // single mode those with the given cassette's label.
    QList<int> cardIndices() const;
    QString getText(int index) const;
    bool getCheckBoxValue(int index) const;
    bool isAllCheckBoxSelected() const;
    QString getSelectedOrUnselectedText() const;
    bool showPrintButton() const;
    // The cassette's magazine entry; a default one when the position is out of range.
    MagazineFieldData magazine(int index) const;
    const QString& commonMagazine() const { return m_commonMagazine; }

    void checkBoxOnChange(int index, std::optional<bool> value);
    void textOnTap(int index);
    void selectAllCheckBoxOnChange(std::optional<bool> value);
    void selectAllTextOnTap();
    // The shared field's text changed: every enabled entry that differs takes it.
    void setCommonMagazine(const QString& text);
    // Typed into a cassette's own field; ignored while the cassette is not selected.
    void setMagazineText(int index, const QString& text);

    // The magazines to send: list mode, one per selected cassette in list order; single mode, the
    // given cassette's when it is selected, else none. Trimmed.
    QStringList hooperList() const;

    // Builds the grossing payload and hands the cassettes and their magazines to the grossing
    // form. `stillShown` is asked after the payload was awaited: false sends nothing.
    QCoro::Task<bool> onTapOfPrint(std::function<bool()> stillShown);

private:
    QList<CaseMaterialInfoModel>* cassettes() const;
    // Makes missing entries and sets each entry's flag to its cassette's selection (a card build).
    void syncEntries();
    void setSelected(int index, bool value);
    void notify();
    QString keyOf(int index) const;

    Config m_config;
    PrintingBloc& m_bloc;
    PrintStations& m_stations;
    QString m_commonMagazine;
    QHash<QString, MagazineFieldData> m_magazineFields;
};
