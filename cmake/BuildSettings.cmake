# Build settings: addresses, links, identifiers and secrets. Development
# defaults are loopback addresses and development secrets; a release build
# passes its own values with -D on the cmake command line.
# The version check compares the game's version with the server's as one
# decimal number (1.4 < 1.5); a version with two points (0.1.0) reads as 0
# and never counts as outdated, so the game reports major.minor.
set(LUNADRIFT_APP_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}" CACHE STRING
  "Version the game reports and the version check compares, a decimal number such as 1.4")
set(LUNADRIFT_ASSET_DIR "" CACHE PATH
  "Folder the game loads its assets from (empty: the build tree, or the install prefix when installed)")

# Password of the encrypted player-record values: 50 printable ASCII
# characters without spaces. Once a build has shipped it must never change,
# or every stored value of its players becomes unreadable.
set(LUNADRIFT_PASSWORD_KEY "02p9P:n?qBZuom4RHot7DNbmi_t6G.OaoydFNOCOTtlqg_7kaM" CACHE STRING
  "Password of the encrypted preference-store values (50 printable characters, no spaces)")
# A release reads it from a file instead (`lunadrift-server secrets generate`
# makes one), so it is on no command line and in no CMakeCache.txt: the
# file's first line replaces the value above for this configure run.
set(LUNADRIFT_PASSWORD_KEY_FILE "" CACHE FILEPATH
  "File whose first line is the password of the encrypted preference-store values; empty: LUNADRIFT_PASSWORD_KEY")
if(LUNADRIFT_PASSWORD_KEY_FILE)
  if(NOT EXISTS "${LUNADRIFT_PASSWORD_KEY_FILE}" OR IS_DIRECTORY "${LUNADRIFT_PASSWORD_KEY_FILE}")
    message(FATAL_ERROR "LUNADRIFT_PASSWORD_KEY_FILE: no file at ${LUNADRIFT_PASSWORD_KEY_FILE}")
  endif()
  file(READ "${LUNADRIFT_PASSWORD_KEY_FILE}" _lunadrift_password_text)
  string(REGEX MATCH "^[^\r\n]*" _lunadrift_password_line "${_lunadrift_password_text}")
  set(LUNADRIFT_PASSWORD_KEY "${_lunadrift_password_line}")
  unset(_lunadrift_password_text)
  unset(_lunadrift_password_line)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LUNADRIFT_PASSWORD_KEY_FILE})
endif()

# Addresses. The probe is pinged first (is there an internet connection), the
# score server second; both are bare host addresses for ICMP echo.
# They must differ: the check tells the two apart by address. The development
# probe is a second loopback address, so a local build never pings out.
set(LUNADRIFT_PROBE_ADDRESS "127.0.0.2" CACHE STRING "Internet probe address pinged by the reachability check")
set(LUNADRIFT_SERVER_ADDRESS "127.0.0.1" CACHE STRING "Score server host address (pinged, and the host of every endpoint)")
set(LUNADRIFT_SERVER_URL "https://127.0.0.1:8443" CACHE STRING
  "Score server base URL (scheme, the score server address, optional port), the default prefix of the endpoints")

# Endpoint URLs: the base URL plus each endpoint's path, one setting for each
# line of protocol/EndpointList.h (LUNADRIFT_<URL_SETTING>_URL, which the game
# reads as config::k<UrlSetting>Url); every one ends in "?" so the query is
# appended directly.
file(STRINGS ${PROJECT_SOURCE_DIR}/protocol/EndpointList.h _lunadrift_endpoint_lines REGEX "^LUNADRIFT_ENDPOINT\\(")
set(_lunadrift_endpoint_url_settings "")
set(LUNADRIFT_ENDPOINT_URL_CONSTANTS "")
set(LUNADRIFT_ENDPOINT_URL_NAMES "")
foreach(_line IN LISTS _lunadrift_endpoint_lines)
  if(NOT _line MATCHES "^LUNADRIFT_ENDPOINT\\([A-Za-z0-9]+, \"([A-Za-z0-9_.-]+)\", ([A-Z][A-Z0-9_]*), ")
    message(FATAL_ERROR "protocol/EndpointList.h: cannot read the endpoint line: ${_line}")
  endif()
  set(_file ${CMAKE_MATCH_1})
  set(_stem ${CMAKE_MATCH_2})
  string(REGEX REPLACE "\\.php$" "" _short ${_file})
  set(LUNADRIFT_${_stem}_URL "${LUNADRIFT_SERVER_URL}/Lunadrift/${_file}?" CACHE STRING "${_short} endpoint")
  list(APPEND _lunadrift_endpoint_url_settings LUNADRIFT_${_stem}_URL)
  # HIGH_SCORE -> kHighScoreUrl
  string(TOLOWER ${_stem} _lower)
  string(REPLACE "_" ";" _words ${_lower})
  set(_constant k)
  foreach(_word IN LISTS _words)
    string(SUBSTRING ${_word} 0 1 _first)
    string(SUBSTRING ${_word} 1 -1 _rest)
    string(TOUPPER ${_first} _first)
    string(APPEND _constant ${_first}${_rest})
  endforeach()
  string(APPEND LUNADRIFT_ENDPOINT_URL_CONSTANTS
    "inline constexpr const char* ${_constant}Url = \"${LUNADRIFT_${_stem}_URL}\";\n")
  string(APPEND LUNADRIFT_ENDPOINT_URL_NAMES "${_constant}Url, ")
endforeach()
string(REGEX REPLACE ", $" "" LUNADRIFT_ENDPOINT_URL_NAMES "${LUNADRIFT_ENDPOINT_URL_NAMES}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/protocol/EndpointList.h)

# Support and store links.
set(LUNADRIFT_SUPPORT_EMAIL "support@lunadrift.invalid" CACHE STRING
  "Support e-mail address that ends the server-trouble messages")
set(LUNADRIFT_PLAY_STORE_URL "market://details?id=dev.lunadrift.game" CACHE STRING
  "Link to the game's page in the Android store app")
set(LUNADRIFT_APPLE_STORE_URL "itms-apps://apps.apple.com/app/id0000000000" CACHE STRING
  "Link to the game's page in the iOS app store")

# Advertising: the game's identifier at the advertising service, and whether
# to ask it for test advertisements (on for development builds; a release
# build passes -DLUNADRIFT_ADS_TEST_MODE=OFF).
set(LUNADRIFT_ADS_GAME_ID "lunadrift-dev-0000000" CACHE STRING "The game's identifier at the advertising service")
option(LUNADRIFT_ADS_TEST_MODE "Ask the advertising service for test advertisements" ON)
if(LUNADRIFT_ADS_TEST_MODE)
  set(LUNADRIFT_ADS_TEST_MODE_CXX true)
else()
  set(LUNADRIFT_ADS_TEST_MODE_CXX false)
endif()

# Every setting lands in a C++ string literal: refuse what would break it.
foreach(setting IN ITEMS LUNADRIFT_PASSWORD_KEY LUNADRIFT_PROBE_ADDRESS LUNADRIFT_SERVER_ADDRESS
    LUNADRIFT_SERVER_URL ${_lunadrift_endpoint_url_settings} LUNADRIFT_SUPPORT_EMAIL
    LUNADRIFT_PLAY_STORE_URL LUNADRIFT_APPLE_STORE_URL LUNADRIFT_ADS_GAME_ID)
  if(NOT "${${setting}}" MATCHES "^[!-~]+$" OR "${${setting}}" MATCHES "[\"\\\\]")
    message(FATAL_ERROR "${setting} must be printable ASCII without spaces, quotes or backslashes")
  endif()
endforeach()
string(LENGTH "${LUNADRIFT_PASSWORD_KEY}" _lunadrift_password_length)
if(NOT _lunadrift_password_length EQUAL 50)
  message(FATAL_ERROR "LUNADRIFT_PASSWORD_KEY (or the first line of LUNADRIFT_PASSWORD_KEY_FILE) must be exactly 50 "
                      "characters (it has ${_lunadrift_password_length})")
endif()

if(LUNADRIFT_PROBE_ADDRESS STREQUAL "127.0.0.1" AND LUNADRIFT_SERVER_ADDRESS STREQUAL "127.0.0.1")
  # A build tree configured when the development probe was still 127.0.0.1.
  set(LUNADRIFT_PROBE_ADDRESS "127.0.0.2" CACHE STRING "Internet probe address pinged by the reachability check" FORCE)
endif()
if(LUNADRIFT_PROBE_ADDRESS STREQUAL LUNADRIFT_SERVER_ADDRESS)
  message(FATAL_ERROR "LUNADRIFT_PROBE_ADDRESS and LUNADRIFT_SERVER_ADDRESS must differ")
endif()

# The score server's TLS key and certificate and the nine request secrets.
# A release passes its own files; a build given none makes development ones
# once per build tree (scripts/dev-secrets), so a game and a server built
# from the same tree always match. The game compiles in the secrets and the
# certificate's public key (the pin); only the server reads the private key.
set(LUNADRIFT_SECRETS_FILE "" CACHE FILEPATH
  "Request secrets file (endpoint=secret lines); empty: generate development secrets in the build tree")
set(LUNADRIFT_TLS_CERT "" CACHE FILEPATH
  "Score server certificate (PEM) whose RSA key the game pins; empty: generate a development key and certificate")
set(LUNADRIFT_TLS_KEY "" CACHE FILEPATH
  "Score server private key (PEM), for the server's development config only; empty with LUNADRIFT_TLS_CERT empty")
set(LUNADRIFT_DEV_SECRETS_DIR ${PROJECT_BINARY_DIR}/dev-secrets)
if(NOT LUNADRIFT_SECRETS_FILE OR NOT LUNADRIFT_TLS_CERT)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "LUNADRIFT_PASSWORD_KEY=${LUNADRIFT_PASSWORD_KEY}"
            bash ${PROJECT_SOURCE_DIR}/scripts/dev-secrets generate ${LUNADRIFT_DEV_SECRETS_DIR}
    RESULT_VARIABLE _lunadrift_dev_secrets_result)
  if(NOT _lunadrift_dev_secrets_result EQUAL 0)
    message(FATAL_ERROR "could not make the development key, certificate and secrets")
  endif()
endif()
if(LUNADRIFT_SECRETS_FILE)
  set(LUNADRIFT_SECRETS_PATH ${LUNADRIFT_SECRETS_FILE})
else()
  set(LUNADRIFT_SECRETS_PATH ${LUNADRIFT_DEV_SECRETS_DIR}/secrets.env)
endif()
if(LUNADRIFT_TLS_CERT)
  set(LUNADRIFT_TLS_CERT_PATH ${LUNADRIFT_TLS_CERT})
  set(LUNADRIFT_TLS_KEY_PATH ${LUNADRIFT_TLS_KEY})
elseif(LUNADRIFT_TLS_KEY)
  message(FATAL_ERROR "LUNADRIFT_TLS_KEY needs LUNADRIFT_TLS_CERT, the certificate of that key")
else()
  set(LUNADRIFT_TLS_CERT_PATH ${LUNADRIFT_DEV_SECRETS_DIR}/server.crt)
  set(LUNADRIFT_TLS_KEY_PATH ${LUNADRIFT_DEV_SECRETS_DIR}/server.key)
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env "LUNADRIFT_PASSWORD_KEY=${LUNADRIFT_PASSWORD_KEY}"
          bash ${PROJECT_SOURCE_DIR}/scripts/dev-secrets header ${LUNADRIFT_SECRETS_PATH} ${LUNADRIFT_TLS_CERT_PATH}
          ${PROJECT_BINARY_DIR}/generated/game/OnlineSecrets.h
  RESULT_VARIABLE _lunadrift_online_header_result)
if(NOT _lunadrift_online_header_result EQUAL 0)
  message(FATAL_ERROR "the secrets file or certificate is not usable (see above)")
endif()
# A changed secrets file or certificate reconfigures.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LUNADRIFT_SECRETS_PATH} ${LUNADRIFT_TLS_CERT_PATH})

# It holds the stored-value password: its owner's alone, as OnlineSecrets.h.
configure_file(${PROJECT_SOURCE_DIR}/game/Config.h.in ${PROJECT_BINARY_DIR}/generated/game/Config.h @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE)

# The build id every run's replay carries. The verifier plays a replay only
# with the build that recorded it: a different compiler, standard library,
# Box2D or CPU family may round the simulation's floats differently. Release
# builds pass their own (-DLUNADRIFT_BUILD_ID=...); the default names the
# version, the commit, the processor, the compiler and Box2D. Kept in its own
# header so a new commit recompiles only what reads it.
if(NOT LUNADRIFT_BUILD_ID)
  find_package(Git QUIET)
  set(_lunadrift_commit "nogit")
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=12 HEAD WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE _lunadrift_git OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                    RESULT_VARIABLE _lunadrift_git_result)
    if(_lunadrift_git_result EQUAL 0 AND _lunadrift_git)
      set(_lunadrift_commit ${_lunadrift_git})
    endif()
  endif()
  set(LUNADRIFT_BUILD_ID_VALUE
      "${LUNADRIFT_APP_VERSION}+${_lunadrift_commit}.${CMAKE_SYSTEM_PROCESSOR}.${CMAKE_CXX_COMPILER_ID}-${CMAKE_CXX_COMPILER_VERSION}.box2d-${box2d_VERSION}")
else()
  set(LUNADRIFT_BUILD_ID_VALUE ${LUNADRIFT_BUILD_ID})
endif()
configure_file(${PROJECT_SOURCE_DIR}/game/BuildId.h.in ${PROJECT_BINARY_DIR}/generated/game/BuildId.h @ONLY)
