# The layers of the program and what each may use: one row per library,
#   target  folder  the libraries it uses directly
# A library also sees what those use, and nothing above it. The platform never
# uses framework/ or integration/; nothing of the product uses standins/, db/,
# bench/ or tests/, which stand on top and may use any layer.
# The build links each library with its row (ox_camada) and the test
# "camadas" fails on an #include that runs against the table.
set(OX_CAMADAS
  "rtl                  platform/rtl"
  "classes              platform/classes      rtl"
  "data                 platform/data         classes"
  "xml                  platform/xml          rtl"
  "ado                  platform/ado          classes"
  "remoting             platform/remoting     rtl"
  "cxclasses            platform/cxclasses"
  "ui                   platform/ui           classes"
  "richtext             platform/richtext     ui"
  # The data-aware controls of both grid suites and the lookup combo.
  "grid                 platform/grid         ui data cxclasses"
  "services             framework/services    data xml remoting"
  "services_ui          framework/services_ui services ui"
  "controls             framework/controls    services_ui grid richtext"
  "forms                framework/forms       controls"
  "designer             framework/designer    controls"
  "integration          integration           ado controls"
  "programa_integrador  app                   integration forms"
  "janelas_framework    app                   forms designer"
  "standins             standins              remoting data"
  "dbgen                db                    ado")

# Libraries that serve processes without windows: neither they nor what they
# use include or link Qt Widgets or Qt Gui.
set(OX_SEM_JANELAS services)

# Splits a row into OX_ALVO, OX_PASTA and OX_USA.
macro(ox_le_camada linha)
  separate_arguments(ox_campos UNIX_COMMAND "${linha}")
  list(POP_FRONT ox_campos OX_ALVO OX_PASTA)
  set(OX_USA ${ox_campos})
endmacro()
