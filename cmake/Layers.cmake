# The layers of src/: one folder, one static library rombex_<folder>, which
# links (and whose files include) only the folders named after it. This is
# the include graph as it is, not a ceiling: a new edge is a decision, made
# here, and docs/ARCHITECTURE.md's "May include" column says the same.
# tests/app/LayeringTest.cpp reads this list (through a generated header)
# and fails on an include of a folder its layer does not link.
# Listed from the bottom up; a layer names only layers listed before it.
set(ROMBEX_LAYERS
  kit
  ledger
  crypto
  store
  plant
  records
  serial
  firmware
  readback
  chips
  image
  protocol
  app
  sim
  demo
  cli
  gui
  winview)
set(ROMBEX_USES_kit)
set(ROMBEX_USES_ledger kit)
set(ROMBEX_USES_crypto)
set(ROMBEX_USES_store)
set(ROMBEX_USES_plant store)
set(ROMBEX_USES_records kit)
set(ROMBEX_USES_serial kit)
set(ROMBEX_USES_firmware records kit)
set(ROMBEX_USES_readback records kit)
set(ROMBEX_USES_chips)
set(ROMBEX_USES_image records kit)
set(ROMBEX_USES_protocol chips image records serial kit)
set(ROMBEX_USES_app protocol chips firmware image readback records serial store plant crypto ledger kit)
set(ROMBEX_USES_sim protocol firmware kit)
set(ROMBEX_USES_demo app sim protocol firmware serial kit)
set(ROMBEX_USES_cli app demo protocol chips firmware image serial store plant ledger kit)
set(ROMBEX_USES_gui app demo kit)
# The native Windows view: built only for Windows.
set(ROMBEX_USES_winview app demo kit)
# Everything below the views: what rombex_core (an interface target for the
# tests, benchmarks and fuzz targets) stands for.
set(ROMBEX_CORE_LAYERS kit ledger crypto store plant records serial firmware readback chips image protocol app)
