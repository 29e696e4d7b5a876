# Copies the bundled content FROM the source tree TO the program folder, without the files
# that runs generate there: the fixture index cache and temporary files of interrupted writes.
file(COPY ${FROM}/ DESTINATION ${TO}
     PATTERN "r20.lst" EXCLUDE
     PATTERN "*.tmp*" EXCLUDE)
