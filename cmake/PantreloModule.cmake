# pantrelo_add_module(<target> URI <uri> CLASS <plugin class> [QML files...] [SINGLETONS ...]
#                     [SOURCES ...] [RESOURCES ...] [LINK ...] [IMPORTS ...])
#
# One feature of the application: a static library that is also the QML module <uri>, with
# its C++ sources, its screens and its resources. Every screen is served flat from the
# module's directory (qrc:/Pantrelo/<Feature>/), whatever sub-folder it lives in.
function(pantrelo_add_module target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "URI;CLASS" "QML;SINGLETONS;SOURCES;RESOURCES;LINK;IMPORTS")
    qt_add_library(${target} STATIC)
    foreach(file IN LISTS arg_QML)
        get_filename_component(name ${file} NAME)
        set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${name})
    endforeach()
    if(arg_SINGLETONS)
        set_source_files_properties(${arg_SINGLETONS} PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
    endif()
    string(REPLACE "." "/" module_dir ${arg_URI})
    set(qml_args)
    if(arg_QML)
        list(APPEND qml_args QML_FILES ${arg_QML})
    endif()
    if(arg_SOURCES)
        list(APPEND qml_args SOURCES ${arg_SOURCES})
    endif()
    if(arg_RESOURCES)
        list(APPEND qml_args RESOURCES ${arg_RESOURCES})
    endif()
    if(arg_IMPORTS)
        list(APPEND qml_args IMPORTS ${arg_IMPORTS})
    endif()
    qt_add_qml_module(${target}
        URI ${arg_URI}
        VERSION 1.0
        CLASS_NAME ${arg_CLASS}
        OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/qml/${module_dir}
        ${qml_args})
    # Includes name their folder from src/ ("list/lists_model.h"); the generated type
    # registrations name the module's headers without it.
    target_include_directories(${target}
        PUBLIC ${PROJECT_SOURCE_DIR}/src PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${arg_LINK})
endfunction()
