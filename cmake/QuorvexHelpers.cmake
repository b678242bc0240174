# Shared precompiled header for the Qt headers used everywhere.
set(QUORVEX_PCH_HEADERS
    <QtCore/QObject> <QtCore/QString> <QtCore/QList> <QtCore/QHash> <QtCore/QJsonObject>
    <QtCore/QJsonArray> <QtCore/QJsonDocument> <QtCore/QJsonValue> <QtCore/QVariant>
    <QtCore/QTimer> <QtCore/QDateTime> <QtCore/QPointer>
    <optional> <variant> <functional> <memory> <vector>)

# Unity batches: one compiler run parses the Qt, QCoro and project headers once for a batch of
# neighbouring sources instead of once per source. A name clash between two sources of a batch
# (two anonymous-namespace helpers of the same name, a file-scope using-directive) is a compile
# error, never a silent mix-up; such a source is either renamed or listed after SEPARATE, which
# compiles it on its own. Batches shift as files are added, so SEPARATE lists every source whose
# internal names repeat another source's of the target, not just the ones that meet today.
function(quorvex_unity_build target)
    cmake_parse_arguments(arg "" "" "SEPARATE" ${ARGN})
    set_target_properties(${target} PROPERTIES UNITY_BUILD ${QUORVEX_UNITY_BUILD}
                          UNITY_BUILD_BATCH_SIZE ${QUORVEX_UNITY_BATCH_SIZE})
    if(arg_SEPARATE)
        set_source_files_properties(${arg_SEPARATE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
endfunction()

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
