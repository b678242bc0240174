#pragma once

// Page 0 of the verification case screen: the case's jars on the left, the current jar's details
// on the right, laid out from the case type's configuration. When the screen was opened by a jar
// label, that jar is verified as the area opens (once per load).

#include "view/verification_module/bloc/VerificationAreaBlocStates.h"
#include "view/verification_module/bloc/VerificationLayout.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class QCheckBox;
class QFrame;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class VerificationAreaBloc;

class VerificationAreaWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kJarCardHeight = 100;

    VerificationAreaWidget(const QString& scanData, VerificationAreaBloc& area, QWidget* parent = nullptr);

    // The jar cards' pictures, drawn while the home waits (then from the cache).
    static void drawIconsAhead();

    const VerificationLayout::Layout& layoutRows() const { return m_layout; }

private:
    static QPixmap verifiedPicture();
    static QPixmap printPicture(bool printed);

    struct Field {
        VerificationLayout::Item item;
        QWidget* box = nullptr;
        QLabel* text = nullptr;     // heading text or key-value value
        QCheckBox* check = nullptr; // checkbox fields
        QPushButton* checkHeading = nullptr;
    };
    struct JarCard {
        QFrame* card;
        QWidget* left;
        QPushButton* label;
        QLabel* badge;
        QToolButton* print;
        // What its look was last worked out from: only a change restyles the card.
        QString colour;
        std::optional<bool> current;
        std::optional<bool> verified;
        std::optional<bool> printed;
    };

    void open();
    void buildRows();
    QWidget* fieldWidget(const VerificationLayout::Item& item, QWidget* parent);
    void render();
    void renderFields(const VerificationAreaLoaded& loaded);
    void buildJarsList(const VerificationAreaLoaded& loaded);
    void jarListScrollToIndex(int index);
    void printJar(const VerificationJarInformation& jar);

    VerificationAreaBloc& m_area;
    const QString m_scanData;
    VerificationAreaLoaded m_opened; // the state the area opened with
    VerificationLayout::Layout m_layout;
    QString m_printConfiguration;

    QLabel* m_jarsHeader;
    QScrollArea* m_jarScroll;
    QWidget* m_jarHost;
    QVBoxLayout* m_jarColumn;
    QList<JarCard> m_cards;
    QScrollArea* m_detailScroll;
    QFrame* m_detailCard;
    QVBoxLayout* m_detailRows;
    QList<Field> m_fields;
    QPointer<QPropertyAnimation> m_scroll;
};
