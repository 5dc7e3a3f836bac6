# The [Model] headers, from each MODEL banner to [Voltage range]; the tables
# and ramps that follow them are other cases' business.
grep -c '^\[Model\]' out.ibs >model-count
awk '/^\| *MODEL / { inhead = 1; print bar }
     inhead { print }
     /^\[Voltage range\]/ { inhead = 0 }
     { bar = $0 }' out.ibs >headers
diff -u "$CASE_DIR/expected.headers" headers && [ "$(cat model-count)" = 3 ]
