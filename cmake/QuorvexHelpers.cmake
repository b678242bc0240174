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

# Re-run moc after every configure. With Ninja, a header that appears after a re-glob (a merge,
# a new class) is not among moc's recorded inputs and would get no moc until the build folder is
# wiped; removing the stamp makes the (incremental) moc pass run once more.
function(quorvex_autogen_tracks_sources target)
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
endfunction()
