# talv_copy_crlf(<text file> <copy>): the copy has CR LF line ends, whatever the file had.
function(talv_copy_crlf in out)
  file(READ "${in}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${out}" "${text}")
endfunction()
