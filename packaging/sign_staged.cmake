# Run by cpack once it has staged the installation, before it packs it:
# signs the programs and DLLs there when there is a certificate (packaging/sign).
file(GLOB_RECURSE binaries ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.exe
     ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.dll)
execute_process(COMMAND ${CPACK_SIGN_TOOL} ${binaries} COMMAND_ERROR_IS_FATAL ANY)
