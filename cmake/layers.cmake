# The layers of app/, from the bottom up: each folder and what it may include besides its own
# files. A file belongs to the longest listed folder that holds it. An entry names a folder (with
# everything under it) or one header. A folder may only name what is listed above it, so the
# dependencies point down and cannot form a cycle; cmake/check_layers.cmake enforces both.
#
# The shared library App is built from one object library per group of layers (app/CMakeLists.txt):
# AppCore, AppUi, AppFeaturesData, AppFeaturesApplication, AppFeaturesPresentation, and the root.

# What every screen and screen component may use; ApiException is the one network type a screen
# may catch.
set(MEROVANE_SCREEN_BASE
  "core/animation core/localization core/router core/state core/theme core/ui core/network/api_exception.h")

set(MEROVANE_LAYERS
  # AppCore: services without widgets
  "core/utils:"
  "core/state:"
  "core/platform: core/state"
  "core/storage: core/platform core/state core/utils"
  "core/device: core/platform core/state core/storage"
  "core/network: core/device core/platform core/state core/storage core/utils"
  "core/localization: core/platform core/state core/storage core/utils"
  # AppUi: the animation primitive, the theme, the widget kit, the generic router
  "core/animation:"
  "core/theme/material_color:"
  "core/theme: core/animation core/platform core/state core/storage core/theme/material_color"
  "core/router: core/state"
  "core/ui: core/animation core/localization core/platform core/state core/theme core/network/api_exception.h"
  # AppFeaturesData: repositories and records
  "features/auth/data/models: core/utils"
  "features/auth/data: core/device core/network core/platform core/state core/storage core/utils features/auth/data/models"
  "features/profile/data/models: core/utils features/auth/data/models"
  "features/profile/data: core/network core/state core/storage core/utils features/auth/data features/profile/data/models"
  # AppFeaturesApplication: controllers
  "features/auth/application: core/platform core/state core/storage features/auth/data"
  "features/profile/application: core/network core/platform core/state core/storage features/auth/application features/auth/data features/profile/data"
  # AppFeaturesPresentation: screens and their components; records, but no repository
  "features/auth/presentation/components: ${MEROVANE_SCREEN_BASE}"
  "features/auth/presentation/screens: ${MEROVANE_SCREEN_BASE} features/auth/application features/auth/data/models features/auth/presentation/components"
  "features/profile/presentation/components: ${MEROVANE_SCREEN_BASE} features/auth/application features/auth/data/models features/profile/application features/profile/data/models"
  "features/profile/presentation/screens: ${MEROVANE_SCREEN_BASE} features/auth/application features/auth/data/models features/profile/application features/profile/data/models features/profile/presentation/components"
  "features/home/presentation: ${MEROVANE_SCREEN_BASE} features/auth/application features/auth/data/models features/profile/application features/profile/data/models features/profile/presentation/components"
  # The root (main, crm_app, routes, splash, not-found) may use everything.
  ".: *"
)

# Folders whose files include no network, storage or JSON header of Qt or a library either.
set(MEROVANE_NO_IO_LAYERS "^core/ui$" "/presentation(/|$)")
# Those headers, matched against the include in lower case: Qt Network and Qt SQL whole (their
# classes, module paths and umbrellas), QSettings and Qt's JSON classes in every spelling
# (<QSettings>, <QtCore/QSettings>, <qsettings.h>), QtKeychain, nlohmann-json and QCoro's network
# awaitables.
set(MEROVANE_IO_HEADERS "^(qt(network|sql)(/|$)|(qt[a-z]+/)?q(network|ssl|tcp|udp|dtls|ocsp|hostaddress|hostinfo|http|localsocket|localserver|abstractsocket|dns|sql|settings|json)|qt[0-9]*keychain/|keychain\\.h$|nlohmann/|qcoro/network/|qcoro/qcoro(network|abstractsocket|tcpserver|localsocket|websocket))")
# And a module's umbrella in any case (<QtCore> brings in QSettings and the JSON classes, and
# every other umbrella brings in <QtCore>): matched as written.
set(MEROVANE_IO_UMBRELLAS "^Qt[A-Z][A-Za-z0-9]*(/Qt[A-Z][A-Za-z0-9]*)?$")

# Known exceptions, "<file> <include>" or "<file> \"include\"", each with what removes it.
set(MEROVANE_LAYER_EXCEPTIONS)
