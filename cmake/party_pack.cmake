# The party pack (tools/party/make-pack.sh): the Windows release, the party video, the info file
# and screenshots in build/party/, one folder and its zip. `cmake --build build --target
# party-pack` cross-builds the Windows release first.
set(ZUNO_PARTY_DIR ${PROJECT_BINARY_DIR}/party)
if(TARGET windows-release AND TARGET zuno-capture)
  add_custom_target(party-pack
    COMMAND bash ${PROJECT_SOURCE_DIR}/tools/party/make-pack.sh ${PROJECT_BINARY_DIR}
            ${ZUNO_WINDOWS_DIR}/zuno-vesk-12-windows.zip ${ZUNO_PARTY_DIR}
    USES_TERMINAL
    COMMENT "Making the party pack")
  add_dependencies(party-pack windows-release zuno-capture)
endif()
