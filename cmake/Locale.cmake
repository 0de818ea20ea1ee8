# Translation catalogues. Every <source>/<language>/<domain>.po becomes
# <output>/<language>/LC_MESSAGES/<domain>.mo, the layout the program looks for beside itself.
# "@ORVEX_CATALOGUE_VERSION@" in a .po header becomes the program's file version, so the catalogues of
# a build always pass the program's catalogue check.

find_program(ORVEX_MSGFMT msgfmt REQUIRED)
set(ORVEX_CATALOGUE_VERSION ${ORVEX_FILE_VERSION})

function(orvex_compile_catalogues target source_dir output_dir)
    file(GLOB po_files CONFIGURE_DEPENDS ${source_dir}/*/*.po)
    set(outputs)
    foreach(po IN LISTS po_files)
        get_filename_component(domain ${po} NAME_WE)
        get_filename_component(lang_dir ${po} DIRECTORY)
        get_filename_component(lang ${lang_dir} NAME)
        set(configured ${CMAKE_CURRENT_BINARY_DIR}/po/${target}/${lang}/${domain}.po)
        configure_file(${po} ${configured} @ONLY)
        set(mo ${output_dir}/${lang}/LC_MESSAGES/${domain}.mo)
        add_custom_command(OUTPUT ${mo}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}/${lang}/LC_MESSAGES
            COMMAND ${ORVEX_MSGFMT} --check-format --check-domain -o ${mo} ${configured}
            DEPENDS ${configured}
            COMMENT "Catalogue ${lang}/${domain}.mo"
            VERBATIM)
        list(APPEND outputs ${mo})
    endforeach()
    # A template is only read by translators' tools: it is checked here, or a broken entry (a
    # conflict resolved by hand) stays unseen until a translator merges it.
    file(GLOB pot_files CONFIGURE_DEPENDS ${source_dir}/*.pot)
    foreach(pot IN LISTS pot_files)
        get_filename_component(domain ${pot} NAME_WE)
        set(checked ${CMAKE_CURRENT_BINARY_DIR}/po/${target}/${domain}.pot.checked)
        add_custom_command(OUTPUT ${checked}
            COMMAND ${ORVEX_MSGFMT} --check-format --check-domain -o ${checked} ${pot}
            DEPENDS ${pot}
            COMMENT "Catalogue template ${domain}.pot"
            VERBATIM)
        list(APPEND outputs ${checked})
    endforeach()
    add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()

set(ORVEX_LOCALE_DIR ${CMAKE_CURRENT_BINARY_DIR}/locale)
orvex_compile_catalogues(orvex_locale ${CMAKE_CURRENT_SOURCE_DIR}/locale ${ORVEX_LOCALE_DIR})
if(TARGET orvex)
    add_dependencies(orvex orvex_locale)
endif()

if(TARGET orvex_test_support)
    set(ORVEX_TEST_LOCALE_DIR ${CMAKE_CURRENT_BINARY_DIR}/tests/locale-fixtures)
    orvex_compile_catalogues(orvex_locale_fixtures ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/locale
                             ${ORVEX_TEST_LOCALE_DIR})
    add_dependencies(orvex_test_support orvex_locale orvex_locale_fixtures)
    target_compile_definitions(orvex_test_support PUBLIC
        ORVEX_LOCALE_DIR="${ORVEX_LOCALE_DIR}"
        ORVEX_TEST_LOCALE_DIR="${ORVEX_TEST_LOCALE_DIR}"
        ORVEX_LOCALE_TEMPLATE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/locale"
        ORVEX_PROGRAM_VERSION="${ORVEX_FILE_VERSION}")
endif()
