#pragma once

#include "data/models/MicrotomySlideModels.h"
#include "view/widgets/KeyedRoute.h"

#include <QCoroTask>
#include <QStringList>
#include <optional>

class QCheckBox;
class QPushButton;
class QWidget;
class MicrotomyAreaBloc;

// "Edit Cassette": which cassettes of the open cassette's site one stain of the stains editor
// applies to, or all of them. Save reports the new list to the state holder and gives it back as
// the cassette text; removing cassettes from a saved stain is confirmed first (then nothing is
// given back: the state holder's list carries the change).
class EditStainPopUp : public KeyedRoute {
    Q_OBJECT
public:
    EditStainPopUp(QWidget* window, StainsModel stain, QStringList selection, QStringList cassetteNumbers);

    static QCoro::Task<std::optional<QString>> open(QWidget* window, StainsModel stain, QStringList selection,
                                                    QStringList cassetteNumbers);

    void onTapOfAll();
    void onChangeOfCassette(const QString& number, bool ticked);
    void onSave();

protected:
    bool handleKey(QKeyEvent* event) override;

private:
    void render();
    qint64 cassetteCount() const;
    QStringList selectedCassette() const;

    MicrotomyAreaBloc& m_bloc;
    StainsModel m_stain;
    QStringList m_selection;
    QStringList m_numbers;
    QString m_siteLabel;
    QCheckBox* m_all = nullptr;
    QList<QCheckBox*> m_boxes;
    QPushButton* m_save = nullptr;
    QWidget* m_saveSpace = nullptr;
    bool m_asks = false; // closed to ask the removal question
};
