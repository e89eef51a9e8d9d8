# mdl's rules for the pages: all of them, with lines of up to 100 characters outside code blocks
# and tables, and ordered lists numbered in order.
all
rule 'MD013', :line_length => 100, :ignore_code_blocks => true, :tables => false
rule 'MD029', :style => :ordered
# Go's own layout indents with tabs: the pages' Go programs keep them.
rule 'MD010', :ignore_code_blocks => true
