#pragma once

// Keeps what the grossing station hands the grossing form until the form's own state holder
// exists: the templates, the chosen template, the description and the cassettes. Saves go to the
// back end as the jar stands.

#include "view/grossing_module/grossing_area/bloc/GrossingAreaSeam.h"

#include <QObject>

class GrossingAreaRepo;

class GrossingAreaStandIn : public QObject, public GrossingAreaBlocSeam {
    Q_OBJECT
public:
    static inline const QString kDataSaved = QStringLiteral("Data Saved");
    static inline const QString kDataAutoSaved = QStringLiteral("Data Auto Saved");
    static inline const QString kSaveFailed = QStringLiteral("Failed to Save Data");

    explicit GrossingAreaStandIn(GrossingAreaRepo& repo, QObject* parent = nullptr);

    std::optional<GrossingAreaLoadedState> loadedState() const override { return m_state; }
    void getGrossingTempleteData(QList<GrossTemplatesModel> templates) override;
    void grossAreaData(GrossAreaDataEvent event) override;
    void resetEditedVariables() override;
    QCoro::Task<bool> saveGrossingDetails(SaveGrossingDetailsEvent event) override;
    QCoro::Task<std::optional<GrossingDetailsSaveModel>>
    saveGrossingDataPayload(const GrossingLoaded& grossing, bool isFinish = false) override;
    QString grossDescriptionPlaceHolderToHTMLWindowsInitial(const GrossingLoaded& grossing,
                                                            const QList<CaseMaterialInfoModel>& cassettes,
                                                            const SpecimenInfoModel& jar,
                                                            const QString& templateText) override;
    void clear() override;

    bool isLoaded() const override { return m_state.has_value(); }

    // Marks the form edited (what typing in the form does).
    void markEdited();

signals:
    void stateChanged();

private:
    GrossingAreaLoadedState& ensure();

    GrossingAreaRepo& m_repo;
    std::optional<GrossingAreaLoadedState> m_state;
};
