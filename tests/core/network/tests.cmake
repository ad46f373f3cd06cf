# The product never relaxes TLS verification: no ignored certificate errors, no switched-off peer
# check, no CA added at run time. Tests trust their own CA through Qt's default configuration in
# the test process only (tst_tls), which this check keeps out of app/ and host/.
add_test(NAME no_tls_bypass
  COMMAND sh -c "! grep -rnE 'ignoreSslErrors|VerifyNone|QueryPeer|setPeerVerifyMode|addCaCertificate|setDefaultConfiguration|setCaCertificates|SSL_CERT_(FILE|DIR)' app host"
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})

if(MEROVANE_SANITIZE)
  # Its time limits grow with the sanitizers' slowness.
  target_compile_definitions(tst_hostile_servers PRIVATE MEROVANE_SANITIZE)
  # It measures the resident size, which the sanitizers' own bookkeeping swells.
  target_compile_definitions(tst_transfer_guard PRIVATE MEROVANE_SANITIZE)
endif()
