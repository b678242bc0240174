# Shared precompiled header for the Qt headers used everywhere.
set(QUORVEX_PCH_HEADERS
    <QtCore/QObject> <QtCore/QString> <QtCore/QList> <QtCore/QHash> <QtCore/QJsonObject>
    <QtCore/QJsonArray> <QtCore/QJsonDocument> <QtCore/QJsonValue> <QtCore/QVariant>
    <QtCore/QTimer> <QtCore/QDateTime> <QtCore/QPointer>
    <optional> <variant> <functional> <memory> <vector>)

# Sources of one folder tree, picked up without listing every file.
function(quorvex_collect_sources out_var)
    set(result)
    foreach(dir IN LISTS ARGN)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS
             ${dir}/*.cpp ${dir}/*.h)
        list(APPEND result ${found})
    endforeach()
    set(${out_var} ${result} PARENT_SCOPE)
endfunction()
